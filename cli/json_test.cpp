#include "cli/json.h"

#include <gtest/gtest.h>

#include <string>

namespace azl::cli {
namespace {

TEST(JsonStringTest, EscapesWhatJsonRequiresAndKeepsUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case kCases[] = {
      {"", R"("")"},
      {"Orders", R"("Orders")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\path", R"("C:\\path")"},
      {"a\tb\nc\rd\be\ff", R"("a\tb\nc\rd\be\ff")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"/", R"("/")"},
      // Well-formed UTF-8 passes through unchanged: 2, 3 and 4 byte forms.
      {"Größe €", "\"Größe €\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"\xEF\xBF\xBF", "\"\xEF\xBF\xBF\""},  // U+FFFF, a noncharacter but valid
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

TEST(JsonStringTest, ReplacesBytesThatAreNotUtf8) {
  const std::string kFffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case kCases[] = {
      {"\xE4", kFffd},                         // Latin-1 ä, a lone lead byte
      {"a\x80z", "a" + kFffd + "z"},           // lone continuation byte
      {"\xC0\xAF", kFffd + kFffd},             // overlong "/"
      {"\xED\xA0\x80", kFffd + kFffd + kFffd}, // UTF-16 surrogate D800
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xE2\x82", kFffd + kFffd},             // cut-off sequence at the end
      {"\xE2\x82x", kFffd + kFffd + "x"},      // cut off in the middle
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, "\"" + c.out + "\"");
  }
}

}  // namespace
}  // namespace azl::cli
