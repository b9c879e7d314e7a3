// Picking a field in the listing: with "Set Individually" checked, a mouse
// release over a listing line flips the AllowZeroLength of the field named on
// that line, in every selected table, and lists again.
//
// The name is found in the listing text itself, through the view's caret,
// relying on the line shape "[T] name<TAB>value<LF>" written by BuildText.
#include <string>
#include <string_view>

#include "editor/vetra.h"

namespace azl {
namespace {
std::string TrimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}
}  // namespace

void Vetra::RTB1_MouseUp(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {
  // Any button picks; the position is taken from where the view placed the
  // caret, not from x and y.
  if (c_.OptSing.Value() == kUnchecked) return;
  HandlerScope scope(*this);
  c_.Rtb1.UpTo("\n", /*forward=*/false);  // to the start of the clicked line
  c_.Rtb1.UpTo(" ", /*forward=*/true);    // onto the space ending "[T] "
  c_.Rtb1.SpanUntil("\t");                // the space and the whole name
  // A name with inner spaces is kept whole; only the ends are trimmed. Below
  // the last line nothing is selected and no field matches the empty name.
  PickName = TrimSpaces(c_.Rtb1.SelectedText());
  UpdMode = kModePick;
  GoBtn_Click(0);
}

}  // namespace azl
