// The guard that turns an engine error escaping a handler into a report.
#include "editor/handler_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dbengine/testing/memory_engine.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

class HandlerGuardTest : public ::testing::Test {
 protected:
  MemoryEngine engine_;
  TestWindow w_{engine_};
};

TEST_F(HandlerGuardTest, OnlyOutermostHandlerReportsAndItStopsThere) {
  bool outer_went_on = false;
  RunHandler(w_.vetra, [&] {
    w_.vetra.ListBusy = kTrue;
    RunHandler(w_.vetra, [] { throw EngineError(3043, "The disk failed."); });
    outer_went_on = true;
  });
  EXPECT_FALSE(outer_went_on);
  EXPECT_EQ(w_.Msg.texts(), std::vector<std::string>{"Error 3043\n\nThe disk failed."});
  EXPECT_EQ(w_.vetra.ListBusy, kFalse);

  // The depth is back to zero: the next error is reported again.
  RunHandler(w_.vetra, [] { throw EngineError(3420, "Closed."); });
  EXPECT_EQ(w_.Msg.texts().size(), 2u);
}

TEST_F(HandlerGuardTest, OtherExceptionsPassThrough) {
  EXPECT_THROW(RunHandler(w_.vetra, [] { throw std::logic_error("bug"); }), std::logic_error);
  EXPECT_TRUE(w_.Msg.texts().empty());
  RunHandler(w_.vetra, [] { throw EngineError(3420, "Closed."); });
  EXPECT_EQ(w_.Msg.texts().size(), 1u);
}

TEST_F(HandlerGuardTest, EventHandlerSaysOtherFaultsOnceAtTheOutermost) {
  bool outer_went_on = false;
  RunEventHandler(w_.vetra, w_.Msg, [&] {
    RunEventHandler(w_.vetra, w_.Msg, [] { throw std::logic_error("bug"); });
    outer_went_on = true;
  });
  EXPECT_FALSE(outer_went_on);
  EXPECT_EQ(w_.Msg.texts(), std::vector<std::string>{"Unexpected error: bug"});
  // Engine errors still go to the window's own report.
  RunEventHandler(w_.vetra, w_.Msg, [] { throw EngineError(3420, "Closed."); });
  EXPECT_EQ(w_.Msg.texts().size(), 2u);
  EXPECT_EQ(w_.Msg.texts().back(), "Error 3420\n\nClosed.");
}

}  // namespace
}  // namespace azl::testing
