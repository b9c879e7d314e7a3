// The main window on the system's controls: its places converted from
// twips, the listing view's line ends, caret operations and tab stop, a
// pick by mouse, and closing.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <cstdlib>

#include "dbengine/engine.h"
#include "windows/design/vetra_design.h"
#include "windows/win32/gdi.h"
#include "windows/win32/testing/test_support.h"
#include "windows/win32/vetra_window.h"

namespace {

namespace d = azl::design;
using azl::win32::Px;
using azl::win32::testing::PumpMessages;

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.messageBox().setShower([this](HWND, const std::string& text, const std::string&) {
      messages_.push_back(text);
    });
    window_.Show();
    PumpMessages();
  }
  // The control's place in its container's client area.
  RECT placeOf(const char* name) {
    HWND control = window_.control(name);
    EXPECT_NE(control, nullptr) << name;
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
  }
  azl::win32::VetraWindow window_{azl::NewJetEngine(), /*endsProgram=*/false};
  std::vector<std::string> messages_;
};

TEST_F(Win32Window, ClientAreaAndControlsStandAtTheirPlacesInTwips) {
  RECT client{};
  GetClientRect(window_.hwnd(), &client);
  EXPECT_EQ(client.right, Px(7395));
  EXPECT_EQ(client.bottom, Px(7380));
  struct Row {
    const char* name;
    int left, top, width, height;  // twips, as drawn; 0: not checked
  };
  const Row rows[] = {
      {"lblDBnam", 315, 90, 6855, 270}, {"Fram2", 150, 585, 2160, 2415},
      {"Label4", 0, 0, 2160, 330},      {"Fram3", 150, 3045, 2160, 870},
      {"ShoBtn", 1110, 75, 1050, 300},  {"ALZfram", 150, 4050, 2160, 2370},
      {"ZLF(2)", 180, 1290, 1590, 435}, {"GoBtn(1)", 105, 1815, 780, 405},
      {"Rtb1", 30, 375, 4785, 5895},    {"OptSing", 3195, 6300, 1605, 270},
      {"ClosBtn", 165, 6675, 525, 465}, {"Lbx", 0, 405, 2160, 0},
      {"Label3", 45, 6300, 0, 0},       {"ClosLbl", 795, 6810, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RECT place = placeOf(row.name);
    EXPECT_EQ(place.left, Px(row.left));
    EXPECT_EQ(place.top, Px(row.top));
    // Sizes convert on their own, rounded like places.
    if (row.width != 0) {
      EXPECT_EQ(place.right - place.left, Px(row.width));
    }
    if (row.height != 0) {
      EXPECT_EQ(place.bottom - place.top, Px(row.height));
    }
  }
  // The list keeps to whole rows inside its panel.
  const RECT list = placeOf("Lbx");
  EXPECT_LE(list.bottom, Px(2415));
}

TEST_F(Win32Window, AtFirstDisplayOnlyTheDatabaseLabelTheListAndCloseShow) {
  for (const char* shown : {"Frame1", "lblDBnam", "Fram2", "Label4", "Lbx", "ClosBtn", "ClosLbl"}) {
    EXPECT_TRUE(IsWindowVisible(window_.control(shown))) << shown;
  }
  for (const char* hidden : {"Fram3", "ShoBtn", "ALZfram", "Fram1"}) {
    EXPECT_FALSE(IsWindowVisible(window_.control(hidden))) << hidden;
  }
  EXPECT_EQ(SendMessageW(window_.control("ZLF(1)"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(window_.control("ZLF(2)"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(window_.control("ALZ"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(window_.control("OptSing"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  HMENU dbm = GetSubMenu(GetMenu(window_.hwnd()), 0);
  ASSERT_NE(dbm, nullptr);
  EXPECT_EQ(GetMenuItemCount(dbm), 3);
  wchar_t caption[32] = {};
  GetMenuStringW(dbm, 0, caption, 32, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(caption), L"OPEN ");
}

TEST_F(Win32Window, TabWalksTheControlsInTheDesignsFocusOrder) {
  for (const char* panel : {"Fram1", "Fram3", "ALZfram", "ShoBtn"}) {
    ShowWindow(window_.control(panel), SW_SHOW);
  }
  std::vector<std::string> order;
  HWND at = window_.control("Rtb1");
  for (int i = 0; i < 12; ++i) {
    for (const char* name : {"Rtb1", "OptSing", "Lbx", "ZLF(1)", "ZLF(2)", "GoBtn(1)", "CanclBtn",
                             "ALZ", "AllBtn", "ShoBtn", "ClosBtn"}) {
      if (window_.control(name) == at) order.push_back(name);
    }
    at = GetNextDlgTabItem(window_.hwnd(), at, FALSE);
  }
  const std::vector<std::string> want = {"Rtb1",   "Lbx",    "ZLF(1)",  "ZLF(2)",
                                         "GoBtn(1)", "CanclBtn", "ALZ",   "AllBtn",
                                         "ShoBtn", "ClosBtn", "OptSing", "Rtb1"};
  EXPECT_EQ(order, want);
}

// Every control as accessibility tools ask for it (AccessibleObjectFromWindow,
// then its name). The listing is left out: the system takes the name it is
// given as an annotation, which Wine's accessibility layer does not read.
TEST_F(Win32Window, EveryControlHasAnAccessibleName) {
  using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  // Through a function type of no arguments, as the system's loader hands
  // functions out untyped.
  const auto fromWindow = reinterpret_cast<FromWindow>(reinterpret_cast<void (*)()>(
      GetProcAddress(LoadLibraryW(L"oleacc.dll"), "AccessibleObjectFromWindow")));
  ASSERT_NE(fromWindow, nullptr);
  for (const d::ControlDesign& design : d::kVetraControls) {
    if (design.kind == d::Kind::kListing) continue;
    SCOPED_TRACE(design.name);
    IAccessible* control = nullptr;
    ASSERT_EQ(fromWindow(window_.control(design.name), static_cast<DWORD>(OBJID_CLIENT),
                         __uuidof(IAccessible), reinterpret_cast<void**>(&control)),
              S_OK);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    control->get_accName(self, &name);
    EXPECT_TRUE(name != nullptr && std::wstring(name).find_first_not_of(L' ') != std::wstring::npos);
    SysFreeString(name);
    control->Release();
  }
}

// A listing of three lines; positions count the line feeds once.
constexpr char kListing[] = "[T] Name\tTrue\n[M] Long note\tFalse\n[T] Zip\tTrue\n";

TEST_F(Win32Window, ListingKeepsLineFeedsAndMapsPositionsPastTheControlsCarriageReturns) {
  azl::win32::ListingViewAdapter& rtb1 = window_.listing();
  rtb1.SetText(kListing);
  EXPECT_EQ(rtb1.Text(), kListing);
  EXPECT_EQ(azl::win32::testing::EditText(window_.control("Rtb1")), kListing);
  struct Case {
    int caret;  // where the caret stands, in the listing
    const char* selected;
  };
  // From anywhere in a line: back to its start, on to the space, then the
  // name up to the tab (the pick's three steps).
  const Case cases[] = {{0, " Name"}, {20, " Long note"}, {34, " Zip"}, {47, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret);
    rtb1.Select(c.caret, c.caret);
    EXPECT_EQ(rtb1.Caret(), c.caret);
    rtb1.UpTo("\n", /*forward=*/false);
    rtb1.UpTo(" ", /*forward=*/true);
    rtb1.SpanUntil("\t");
    EXPECT_EQ(rtb1.SelectedText(), c.selected);
  }
}

TEST_F(Win32Window, ValuesAfterTheTabStartInOneColumnAtItsTabStop) {
  window_.controls().Fram1.SetVisible(true);
  window_.listing().SetText(kListing);
  HWND edit = window_.control("Rtb1");
  const auto xOf = [edit, this](int position) {
    return static_cast<int>(static_cast<short>(LOWORD(
        SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(window_.listing().ToControl(position)), 0))));
  };
  const int left = xOf(0);
  EXPECT_NEAR(xOf(9) - left, Px(d::kListingTabStop), 1);   // "True" of line 1
  EXPECT_NEAR(xOf(28) - left, Px(d::kListingTabStop), 1);  // "False" of line 2
}

TEST_F(Win32Window, AMouseReleaseOnALinePicksItsFieldWhenSetIndividuallyIsChecked) {
  // No table is selected, so the pick's run changes nothing; the name it
  // took shows that the release reached the handler with the caret on the
  // line under the mouse.
  window_.controls().Fram1.SetVisible(true);
  window_.listing().SetText(kListing);
  HWND edit = window_.control("Rtb1");
  const LRESULT at = SendMessageW(edit, EM_POSFROMCHAR, window_.listing().ToControl(18), 0);
  const POINT line2{static_cast<short>(LOWORD(at)) + 2, static_cast<short>(HIWORD(at)) + 2};

  azl::win32::testing::ClickAt(edit, line2);
  EXPECT_EQ(window_.logic()->PickName, "") << "Set Individually is clear: nothing is picked";
  window_.controls().OptSing.SetValue(azl::kChecked);
  azl::win32::testing::PressAndRelease(edit, WM_RBUTTONDOWN, WM_RBUTTONUP, line2);
  EXPECT_EQ(window_.logic()->PickName, "Long note");
  EXPECT_TRUE(messages_.empty());
}

// A close that comes while a handler runs (one letting pending events run)
// waits for the handler, whose state closing would destroy.
TEST_F(Win32Window, CloseWhileAHandlerRunsWaitsForIt) {
  {
    azl::Vetra::HandlerScope running(*window_.logic());
    SendMessageW(window_.hwnd(), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_TRUE(window_.IsOpen());
    EXPECT_NE(window_.logic(), nullptr);
  }
  // The next event's handler returns, and the close goes ahead.
  SendMessageW(window_.hwnd(), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(window_.control("AllBtn")), BN_CLICKED),
               reinterpret_cast<LPARAM>(window_.control("AllBtn")));
  PumpMessages();
  EXPECT_FALSE(window_.IsOpen());
}

TEST_F(Win32Window, ExitProgramClosesTheWindow) {
  SendMessageW(window_.hwnd(), WM_COMMAND, MAKEWPARAM(azl::win32::VetraWindow::kExitPrgId, 0), 0);
  PumpMessages();
  EXPECT_FALSE(window_.IsOpen());
  EXPECT_EQ(window_.logic(), nullptr) << "the window state, and any database, are released";
}

}  // namespace
