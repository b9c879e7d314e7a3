#include "windows/testing/user_input_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/test_support.h"

namespace azl::testing {
namespace {

// The controls that take the focus, in the design's focus order; the panels
// hold them and take none of their own.
const std::vector<std::string> kFocusOrder = {"Rtb1",     "Lbx",      "ZLF(1)", "ZLF(2)",
                                              "GoBtn(1)", "CanclBtn", "ALZ",    "AllBtn",
                                              "ShoBtn",   "ClosBtn",  "OptSing"};

// Every panel and button shown, as after "SHOW FIELDS" with a table
// selected, so that every control can take the focus.
void ShowEverything(WindowDriver& window) {
  for (azl::Visible* shown : {&window.Controls().Fram1, &window.Controls().Fram3,
                              &window.Controls().ShoBtn, &window.Controls().ALZfram}) {
    shown->SetVisible(true);
  }
}

// The listing with the value of line `line` turned the other way.
std::string Flipped(const std::string& listing, int line) {
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) start = listing.find('\n', start) + 1;
  const std::size_t tab = listing.find('\t', start);
  const std::size_t end = listing.find('\n', start);
  const std::string value = listing.substr(tab + 1, end - tab - 1);
  return listing.substr(0, tab + 1) + (value == "True" ? "False" : "True") + listing.substr(end);
}

void DoubleClickOnALineIsTwoPicksOfThatLineOnly(WindowDriver& window) {
  // Table1 lists A then B, both False; no other table has a field B.
  const ScratchCopy database(DataFile("real/jet4-4-tables-azl-mixed.mdb"));
  window.UserOpens(database.str());
  window.UserClick("AllBtn");
  window.UserClick("ShoBtn");
  const std::string shown = window.ListingText();
  ASSERT_EQ(shown.substr(0, 24), "[T] A\tFalse\n[T] B\tFalse\n");
  window.Controls().OptSing.SetValue(azl::kChecked);

  window.UserClickListingLine(1, /*twice=*/false);
  EXPECT_EQ(window.ListingText(), Flipped(shown, 1)) << "one click flips B alone";
  window.UserClickListingLine(1, /*twice=*/true);
  EXPECT_EQ(window.Logic().PickName, "B");
  EXPECT_EQ(window.ListingText(), Flipped(shown, 1)) << "a double-click flips B twice, and A never";
  EXPECT_TRUE(window.Messages().empty());
}

void TabAndShiftTabGoRoundInTheDesignsOrder(WindowDriver& window) {
  ShowEverything(window);
  window.Focus("Rtb1");
  std::vector<std::string> forward;
  for (std::size_t i = 0; i < kFocusOrder.size(); ++i) {
    window.UserPressKey(Key::kTab);
    forward.push_back(window.FocusedControl());
  }
  std::vector<std::string> want(kFocusOrder.begin() + 1, kFocusOrder.end());
  want.push_back(kFocusOrder.front());  // round again to the listing
  EXPECT_EQ(forward, want);

  std::vector<std::string> backward;
  for (std::size_t i = 0; i < kFocusOrder.size(); ++i) {
    window.UserPressKey(Key::kShiftTab);
    backward.push_back(window.FocusedControl());
  }
  want.assign(kFocusOrder.rbegin(), kFocusOrder.rend());
  EXPECT_EQ(backward, want);
}

// Each button's press shows in the window state; the close button last.
void KeyPressesEveryButton(WindowDriver& window, Key key) {
  ShowEverything(window);
  window.Focus("AllBtn");
  window.UserPressKey(key);
  EXPECT_EQ(window.Logic().AllSel, azl::kTrue) << "ALL";
  window.Focus("GoBtn(1)");
  window.UserPressKey(key);
  EXPECT_EQ(window.Logic().UpdMode, azl::kModeText) << "UpDate";
  window.Focus("CanclBtn");
  window.UserPressKey(key);
  EXPECT_FALSE(window.IsShown("ALZfram")) << "Cancel";
  window.Focus("ShoBtn");
  window.UserPressKey(key);
  EXPECT_TRUE(window.IsShown("ALZfram")) << "SHOW FIELDS";
  window.Focus("ClosBtn");
  window.UserPressKey(key);
  EXPECT_FALSE(window.WindowIsOpen()) << "the close button";
  EXPECT_TRUE(window.Messages().empty());
}

void EnterPressesEveryButton(WindowDriver& window) { KeyPressesEveryButton(window, Key::kEnter); }
void SpacePressesEveryButton(WindowDriver& window) { KeyPressesEveryButton(window, Key::kSpace); }

void ALongPathWrapsBehindThePanels(WindowDriver& window) {
  ShowEverything(window);
  // The panels whole, with the headings and lists in them.
  const char* const covered[] = {"Fram2", "Fram3", "ALZfram", "Fram1", "Label4", "Label1", "Label2"};
  std::map<std::string, Picture> before;
  for (const char* control : covered) before[control] = window.PictureOf(control);
  const int oneLine = window.PictureOf("lblDBnam").height;

  std::string path = "/home/someone/Documents";
  while (path.size() < 400) path += "/Customer orders and invoices";
  window.Controls().lblDBnam.SetCaption(path + "/2024.mdb");
  EXPECT_GT(window.PictureOf("lblDBnam").height, 3 * oneLine) << "the label wraps and grows";
  for (const char* control : covered) {
    EXPECT_TRUE(window.PictureOf(control) == before[control]) << control << " is drawn over";
  }
}

// Whether two pictures of one control differ so that a person sees it: a
// focus mark drawn by inverting a mid-grey would change every pixel it
// covers by one level, which no one sees.
bool VisiblyDifferent(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return true;
  constexpr int kContrast = 64;  // of 255, in one colour at least
  constexpr int kPixels = 8;     // a caret one pixel wide, eight high, is seen
  int seen = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int from = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
      const int to = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      if (std::abs(from - to) >= kContrast) {
        ++seen;
        break;
      }
    }
  }
  return seen >= kPixels;
}

void EveryControlThatTakesTheFocusShowsIt(WindowDriver& window) {
  ShowEverything(window);
  window.Focus(kFocusOrder.back());
  // Round once by the keyboard: each control's picture while it has the
  // focus, and again once the focus has left it.
  std::map<std::string, Picture> focused;
  std::map<std::string, Picture> unfocused;
  std::string last;
  for (std::size_t i = 0; i <= kFocusOrder.size(); ++i) {
    window.UserPressKey(Key::kTab);
    const std::string now = window.FocusedControl();
    if (!last.empty()) unfocused[last] = window.PictureOf(last);
    if (i < kFocusOrder.size()) focused[now] = window.PictureOf(now);
    last = now;
  }
  for (const std::string& control : kFocusOrder) {
    ASSERT_EQ(focused.count(control), 1u) << control << " never had the focus";
    EXPECT_TRUE(VisiblyDifferent(focused[control], unfocused[control]))
        << control << " does not show its focus";
  }
}

}  // namespace

const std::vector<EventRuleCase>& UserInputCases() {
  static const std::vector<EventRuleCase> kCases = {
      {"DoubleClickOnALineIsTwoPicksOfThatLineOnly", DoubleClickOnALineIsTwoPicksOfThatLineOnly},
      {"TabAndShiftTabGoRoundInTheDesignsOrder", TabAndShiftTabGoRoundInTheDesignsOrder},
      {"EnterPressesEveryButton", EnterPressesEveryButton},
      {"SpacePressesEveryButton", SpacePressesEveryButton},
      {"ALongPathWrapsBehindThePanels", ALongPathWrapsBehindThePanels},
      {"EveryControlThatTakesTheFocusShowsIt", EveryControlThatTakesTheFocusShowsIt},
  };
  return kCases;
}

}  // namespace azl::testing
