// azl's stderr buffer: whole lines only, each run of them in one write,
// however a message is put together and flushed.
#include "cli/whole_line_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace azl::cli {
namespace {

// The writes a stream over the buffer makes for pieces written one after
// the other, flushed after each (as std::cerr is); and, after the buffer
// ends, what its destruction wrote.
std::vector<std::string> WritesFor(const std::vector<std::string>& pieces) {
  std::vector<std::string> writes;
  {
    WholeLineBuffer buffer([&](std::string_view bytes) { writes.emplace_back(bytes); });
    std::ostream out(&buffer);
    out << std::unitbuf;
    for (const std::string& piece : pieces) {
      if (piece.size() == 1) {
        out.put(piece[0]);
      } else {
        out << piece;
      }
    }
  }
  return writes;
}

TEST(WholeLineBufferTest, EachLineGoesOutWholeInOneWrite) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<std::string> writes;
  };
  const Case kCases[] = {
      {"a message in pieces", {"azl: ", "x.mdb", ": ", "No such file.", " (error ", "3044", ")\n"},
       {"azl: x.mdb: No such file. (error 3044)\n"}},
      {"one character at a time", {"o", "k", "\n"}, {"ok\n"}},
      {"lines written together stay together", {"Usage: a\n       b\n"},
       {"Usage: a\n       b\n"}},
      {"a piece ending one line and starting the next", {"first\nsec", "ond\n"},
       {"first\n", "second\n"}},
      {"an empty line", {"\n"}, {"\n"}},
      {"a last line without its line feed, at the end", {"one\n", "tail"}, {"one\n", "tail"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WritesFor(c.pieces), c.writes);
  }
}

}  // namespace
}  // namespace azl::cli
