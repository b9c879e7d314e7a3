#include "cli/whole_line_buffer.h"

namespace azl::cli {

WholeLineBuffer::~WholeLineBuffer() { Emit(pending_.size()); }

WholeLineBuffer::int_type WholeLineBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  Append(std::string_view(&ch, 1));
  return c;
}

std::streamsize WholeLineBuffer::xsputn(const char* text, std::streamsize n) {
  Append(std::string_view(text, static_cast<std::size_t>(n)));
  return n;
}

void WholeLineBuffer::Append(std::string_view text) {
  pending_.append(text);
  // Only `text` can hold a line feed: none is left pending between calls.
  if (text.find('\n') == std::string_view::npos) return;
  Emit(pending_.rfind('\n') + 1);
}

void WholeLineBuffer::Emit(std::size_t n) {
  if (n == 0) return;
  sink_(std::string_view(pending_).substr(0, n));
  pending_.erase(0, n);
}

}  // namespace azl::cli
