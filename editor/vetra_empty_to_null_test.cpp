// The question after an "UpDate" that disallowed zero-length strings, over
// an in-memory database: asked only when the fields the run turned off hold
// some, with their count; Yes changes them to Null, No changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/testing/memory_engine.h"
#include "editor/testing/test_window.h"

namespace azl::testing {
namespace {

constexpr char kPath[] = "/data/shop.mdb";

MemoryField Holding(MemoryField f, std::uint64_t zero_length) {
  f.zero_length = zero_length;
  return f;
}

class EmptyToNullQuestionTest : public ::testing::Test {
 protected:
  EmptyToNullQuestionTest() {
    MemoryField code = Holding(Text("Code", kTrue), 4);
    code.required = true;
    engine_.AddFile(kPath, {
        {"Customers", {Holding(Text("Name", kTrue), 3), Holding(Text("City", kTrue), 2),
                       Holding(Memo("Notes", kTrue), 6), Text("Clean", kTrue)}},
        {"Orders", {code, Holding(Text("Ref", kTrue), 1)}},
    });
    w_.OpenFile(kPath);
  }
  // Selects the table (which resets the options), unchecks the allow box
  // and presses "UpDate": the table's text fields that allow are turned off.
  void UpdateDisallowing(const char* table) {
    w_.Lbx.Click(table);
    w_.ALZ.Click();
    w_.PressUpdate();
  }
  MemoryField& Stored(const char* table, const char* field) {
    return engine_.StoredField(kPath, table, field);
  }

  MemoryEngine engine_;
  TestWindow w_{engine_};
};

TEST_F(EmptyToNullQuestionTest, YesChangesTheStringsOfTheFieldsTheRunTurnedOff) {
  w_.Msg.AnswerNext(true);
  UpdateDisallowing("Customers");  // Name, City and Clean turned off

  ASSERT_EQ(w_.Msg.questions().size(), 1u);
  EXPECT_EQ(w_.Msg.questions()[0],
            "5 rows in 2 fields still hold zero-length strings, which these fields no longer "
            "allow. Access will refuse those rows when they are next edited.\n\n"
            "Change them to Null now?");
  EXPECT_EQ(Stored("Customers", "Name").zero_length, 0u);
  EXPECT_EQ(Stored("Customers", "Name").nulls, 3u);
  EXPECT_EQ(Stored("Customers", "City").zero_length, 0u);
  EXPECT_EQ(Stored("Customers", "Notes").zero_length, 6u);  // a memo field: not in this run
  EXPECT_EQ(engine_.file(kPath).flushes, 2);                // the run's, and the change's
  EXPECT_TRUE(w_.Msg.texts().empty());
  EXPECT_EQ(w_.vetra.ListBusy, kFalse);
}

TEST_F(EmptyToNullQuestionTest, NoChangesTheFileNoFurther) {
  w_.Msg.AnswerNext(false);
  UpdateDisallowing("Customers");
  ASSERT_EQ(w_.Msg.questions().size(), 1u);
  EXPECT_EQ(Stored("Customers", "Name").zero_length, 3u);
  EXPECT_EQ(engine_.file(kPath).empty_to_null_writes, 0);
  EXPECT_EQ(engine_.file(kPath).flushes, 1);
  EXPECT_EQ(Stored("Customers", "Name").allow_zero_length, kFalse);  // the run itself stands
}

TEST_F(EmptyToNullQuestionTest, NoQuestionWithoutStringsInTheFieldsTurnedOff) {
  w_.Lbx.Click("Customers");
  w_.PressShow();
  w_.PressUpdate();  // allowing
  EXPECT_TRUE(w_.Msg.questions().empty());
  w_.ALZ.Click();  // disallow: Name, City, Clean turned off; answered No
                   // (unscripted)
  w_.PressUpdate();
  ASSERT_EQ(w_.Msg.questions().size(), 1u);
  // The fields are off already: the run changes none, and asks nothing,
  // though they still hold their strings.
  w_.PressUpdate();
  EXPECT_EQ(w_.Msg.questions().size(), 1u);
  // Only the clean field turned off: nothing to ask either.
  Stored("Customers", "Clean").allow_zero_length = kTrue;
  w_.PressUpdate();
  EXPECT_EQ(Stored("Customers", "Clean").allow_zero_length, kFalse);
  EXPECT_EQ(w_.Msg.questions().size(), 1u);
  EXPECT_EQ(engine_.file(kPath).empty_to_null_writes, 0);
}

TEST_F(EmptyToNullQuestionTest, FieldsThatMayNotHoldNullAreNeitherCountedNorChanged) {
  w_.Msg.AnswerNext(true);
  UpdateDisallowing("Orders");
  ASSERT_EQ(w_.Msg.questions().size(), 1u);
  EXPECT_EQ(w_.Msg.questions()[0],
            "1 row in 1 field still holds a zero-length string, which this field no longer "
            "allows. Access will refuse that row when it is next edited.\n\n"
            "Change it to Null now?");
  EXPECT_EQ(Stored("Orders", "Ref").zero_length, 0u);
  EXPECT_EQ(Stored("Orders", "Code").zero_length, 4u);
}

}  // namespace
}  // namespace azl::testing
