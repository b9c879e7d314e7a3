#include "dbengine/engine.h"

#include <gtest/gtest.h>

namespace azl {
namespace {

TEST(EngineErrorTest, CarriesNumberAndText) {
  EngineError e(ErrorNumber::kFileNotFound, "Could not find file 'x.mdb'.");
  EXPECT_EQ(e.number(), 3024);
  EXPECT_EQ(e.text(), "Could not find file 'x.mdb'.");
  EXPECT_STREQ(e.what(), "Could not find file 'x.mdb'.");
}

}  // namespace
}  // namespace azl
