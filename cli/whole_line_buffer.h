// azl's stderr: a stream buffer that hands its sink whole lines only, each
// run of them in one call, so that each message goes out in one write.
//
// Several azl runs may share one log (a script's 2>>log, jobs started side
// by side): the system keeps one write whole, but the writes of two runs
// interleave. A message put together with << in several pieces, each
// written at once, could be cut by another run's line; held here until its
// line feed, it is written whole. The bytes are passed on unchanged and in
// order.
//
// A line goes out as soon as its line feed is written; a flush does not
// split a line (what precedes the line feed waits for it). What is left at
// destruction, a line without its line feed, goes out then.
#ifndef AZLEDIT_CLI_WHOLE_LINE_BUFFER_H_
#define AZLEDIT_CLI_WHOLE_LINE_BUFFER_H_

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace azl::cli {

class WholeLineBuffer final : public std::streambuf {
 public:
  // Gets one or more whole lines per call (or, at the end, a last line
  // without its line feed).
  using Sink = std::function<void(std::string_view)>;

  explicit WholeLineBuffer(Sink sink) : sink_(std::move(sink)) {}
  ~WholeLineBuffer() override;
  WholeLineBuffer(const WholeLineBuffer&) = delete;
  WholeLineBuffer& operator=(const WholeLineBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize n) override;

 private:
  void Append(std::string_view text);
  void Emit(std::size_t n);

  Sink sink_;
  std::string pending_;  // never holds a line feed between calls
};

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_WHOLE_LINE_BUFFER_H_
