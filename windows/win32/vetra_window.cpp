#include "windows/win32/vetra_window.h"

#include <windowsx.h>

#include <cmath>
#include <initializer_list>

#include "editor/handler_guard.h"
#include "windows/design/design.h"
#include "windows/win32/gdi.h"
#include "windows/win32/pictures.h"

namespace azl::win32 {
namespace {

namespace d = azl::design;

constexpr wchar_t kVetraClass[] = L"AzlVetra";
constexpr wchar_t kPanelClass[] = L"AzlPanel";
// The listing view tells its window of a released mouse button: wParam the
// button (1 left, 2 right, 4 middle) and the shift state (1 Shift, 2 Ctrl,
// 4 Alt) times 256, lParam the point in the view's pixels.
constexpr UINT kListingMouseUp = WM_APP + 1;

// A borderless panel (a picture box of the design) holds controls but
// handles none of their events: it passes their notifications, colour
// requests and drawing requests on to the main window.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case kListingMouseUp:
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

int ShiftState(WPARAM keys) {
  return ((keys & MK_SHIFT) != 0 ? 1 : 0) | ((keys & MK_CONTROL) != 0 ? 2 : 0) |
         (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

}  // namespace

void RegisterWindowClasses() {
  static const bool registered = [] {
    ScreenDpi();  // declares the process DPI-aware before any window exists
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW vetra{};
    vetra.cbSize = sizeof vetra;
    vetra.lpfnWndProc = VetraWindow::WindowProc;
    vetra.hInstance = instance;
    vetra.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    vetra.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    vetra.lpszClassName = kVetraClass;
    // No icon of its own: the system shows its default.
    RegisterClassExW(&vetra);
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = instance;
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
    return true;
  }();
  (void)registered;
}

VetraWindow::VetraWindow(std::unique_ptr<azl::DBEngine> engine, bool endsProgram)
    : endsProgram_(endsProgram), engine_(std::move(engine)) {
  RegisterWindowClasses();
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  HMENU menu = CreateMenu();
  // The design's client area, below the menu bar, at its place on screen.
  RECT outer{0, 0, Px(d::kVetraClientWidth), Px(d::kVetraClientHeight)};
  AdjustWindowRectEx(&outer, style, TRUE, 0);
  hwnd_ = CreateWindowExW(0, kVetraClass, Widen(d::kWindowCaption).c_str(), style,
                          Px(d::kVetraLeft), Px(d::kVetraTop), outer.right - outer.left,
                          outer.bottom - outer.top, nullptr, menu, GetModuleHandleW(nullptr), this);
  dlg_.setOwner(hwnd_);
  msg_.setOwner(hwnd_);
  password_.setOwner(hwnd_);
  host_.setWindow(hwnd_);
  createControls();
  createMenu();
  logic_ = std::make_unique<azl::Vetra>(controls(), *engine_);
  Form_Load();
}

VetraWindow::~VetraWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  for (auto& [name, font] : fonts_) DeleteObject(font);
  for (HBITMAP picture : closePictures_) DeleteObject(picture);
}

void VetraWindow::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

HWND VetraWindow::control(const std::string& name) const {
  const auto found = controls_.find(name);
  return found != controls_.end() ? found->second : nullptr;
}

azl::VetraControls VetraWindow::controls() {
  return azl::VetraControls{*lbxAdapter_,      *zlf1Adapter_,    *zlf2Adapter_,
                            *alzAdapter_,      *optSingAdapter_, *rtb1Adapter_,
                            *lblDBnamAdapter_, *fram1Adapter_,   *fram3Adapter_,
                            *shoBtnAdapter_,   *alzFramAdapter_, dlg_,
                            msg_,              password_,        host_};
}

HWND VetraWindow::make(const wchar_t* windowClass, const d::Control& control, HWND parent,
                       DWORD style, DWORD exStyle) {
  const RECT place = PlaceRect(control.place);
  // Identifiers count from 100, in the order of the design's table.
  const auto id = static_cast<std::intptr_t>(100 + controls_.size());
  HWND window = CreateWindowExW(exStyle, windowClass, Widen(control.caption).c_str(),
                                WS_CHILD | style, place.left, place.top, place.right - place.left,
                                place.bottom - place.top, parent, reinterpret_cast<HMENU>(id),
                                GetModuleHandleW(nullptr), nullptr);
  controls_[control.name] = window;
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_["dialog"]), FALSE);
  return window;
}

template <typename Handler>
void VetraWindow::run(Handler handler) {
  if (!logic_) return;  // a late message to a closed window
  azl::RunEventHandler(*logic_, msg_, handler);
  // A close held back while a handler ran (see WM_CLOSE) goes ahead once
  // the outermost one has returned.
  if (closeHeldBack_ && logic_ && !logic_->InHandler()) {
    closeHeldBack_ = false;
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  }
}

void VetraWindow::createControls() {
  const auto font = [this](const char* key, const d::Font& design) {
    HFONT& made = fonts_[key];
    if (made == nullptr) made = MakeFont(design);
    return reinterpret_cast<WPARAM>(made);
  };
  const auto setFont = [&](HWND window, const char* key, const d::Font& design) {
    SendMessageW(window, WM_SETFONT, font(key, design), FALSE);
  };
  font("dialog", d::kDialogFont);
  const COLORREF paleYellow = DesignColour(d::kPaleYellow);
  const DWORD label = WS_CLIPSIBLINGS | SS_NOPREFIX;
  const DWORD panel = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

  make(L"STATIC", d::kFrame1, hwnd_, WS_VISIBLE | SS_ETCHEDHORZ);

  lblDBnam_ = make(L"STATIC", d::kLblDBnam, hwnd_, WS_VISIBLE | label | SS_LEFT);
  backColours_[lblDBnam_] = paleYellow;
  setFont(lblDBnam_, "lblDBnam", d::kLblDBnamFont);

  HWND fram2 = make(kPanelClass, d::kFram2, hwnd_, WS_VISIBLE | panel, WS_EX_CONTROLPARENT);
  HWND label4 = make(L"STATIC", d::kLabel4, fram2, WS_VISIBLE | label | SS_CENTER | WS_BORDER);
  backColours_[label4] = paleYellow;
  setFont(label4, "Label4", d::kLabel4Font);
  lbx_ = make(L"LISTBOX", d::kLbx, fram2,
              WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY |
                  LBS_EXTENDEDSEL | LBS_HASSTRINGS);
  backColours_[lbx_] = paleYellow;
  {
    // As tall as the panel below its top: the list keeps to whole rows
    // itself (no LBS_NOINTEGRALHEIGHT), so every row it shows is whole.
    RECT panelArea{};
    GetClientRect(fram2, &panelArea);
    const RECT place = PlaceRect(d::kLbx.place);
    SetWindowPos(lbx_, nullptr, 0, 0, place.right - place.left, panelArea.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  fram3_ = make(kPanelClass, d::kFram3, hwnd_, panel, WS_EX_CONTROLPARENT);
  make(L"BUTTON", d::kAllBtn, fram3_, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON);
  // Graphical, with a back colour: drawn by the window (WM_DRAWITEM).
  shoBtn_ = make(L"BUTTON", d::kShoBtn, fram3_, WS_CLIPSIBLINGS | WS_TABSTOP | BS_OWNERDRAW);
  backColours_[shoBtn_] = DesignColour(d::kPaleOrange);
  setFont(shoBtn_, "ShoBtn", d::kShoBtnFont);
  HWND label5 = make(L"STATIC", d::kLabel5, fram3_, WS_VISIBLE | label | SS_LEFT);
  backColours_[label5] = DesignColour(d::kPaleGreen);
  setFont(label5, "Label5", d::kLabel5Font);

  // The frame with a caption: a panel holding a group box and, beside it
  // rather than in it, the controls it frames (a button cannot contain
  // controls). The group box lies under them (see the focus order below).
  alzFram_ = make(kPanelClass, d::kALZfram, hwnd_, panel, WS_EX_CONTROLPARENT);
  const d::Control groupBox{"ALZfram.box", d::kALZfram.caption,
                            {0, 0, d::kALZfram.place.width, d::kALZfram.place.height}};
  HWND box = make(L"BUTTON", groupBox, alzFram_, WS_VISIBLE | BS_GROUPBOX);
  const DWORD checkBox = WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_AUTOCHECKBOX;
  alz_ = make(L"BUTTON", d::kALZ, alzFram_, checkBox);
  make(L"STATIC", d::kFrame3, alzFram_, WS_VISIBLE | WS_CLIPSIBLINGS | SS_ETCHEDHORZ);
  zlf1_ = make(L"BUTTON", d::kZLF1, alzFram_, checkBox);
  zlf2_ = make(L"BUTTON", d::kZLF2, alzFram_, checkBox);
  make(L"BUTTON", d::kGoBtn1, alzFram_, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON);
  make(L"BUTTON", d::kCanclBtn, alzFram_, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON);
  SendMessageW(alz_, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(zlf1_, BM_SETCHECK, BST_CHECKED, 0);

  fram1_ = make(kPanelClass, d::kFram1, hwnd_, panel, WS_EX_CONTROLPARENT);
  for (const d::Control* heading : {&d::kLabel1, &d::kLabel2}) {
    HWND made = make(L"STATIC", *heading, fram1_, WS_VISIBLE | label | SS_LEFT | WS_BORDER);
    backColours_[made] = paleYellow;
    // The headings sit on one line: their captions never change, and a
    // wrapped word would drop under the listing.
    setFont(made, "heading", d::kListingHeadingFont);
  }
  rtb1_ = make(L"EDIT", d::kRtb1, fram1_,
               WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                   ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
               WS_EX_CLIENTEDGE);
  setFont(rtb1_, "Rtb1", d::kRtb1Font);
  // A listing may run to tens of thousands of lines.
  SendMessageW(rtb1_, EM_SETLIMITTEXT, 0, 0);
  SetWindowLongPtrW(rtb1_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  listingDefault_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(rtb1_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListingProc)));
  label3_ = make(L"STATIC", d::kLabel3, fram1_, WS_VISIBLE | label | SS_LEFT | WS_BORDER);
  backColours_[label3_] = paleYellow;
  setFont(label3_, "Label3", d::kLabel3Font);
  optSing_ = make(L"BUTTON", d::kOptSing, fram1_, checkBox);
  backColours_[optSing_] = GetSysColor(COLOR_APPWORKSPACE);

  closBtn_ = make(L"BUTTON", d::kClosBtn, hwnd_, WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_OWNERDRAW);
  closePictures_[0] = MakeClosePicture(false);
  closePictures_[1] = MakeClosePicture(true);
  closLbl_ = make(L"STATIC", d::kClosLbl, hwnd_, WS_VISIBLE | label | SS_LEFT);

  // Keyboard focus order: the dialog keys (Tab) walk the controls in the
  // stacking order, into a panel's controls where the panel stands. The
  // panels take no focus of their own: they hold nothing to type into, so
  // the order runs over their controls. Stacked so, it goes round the
  // design's order: the table list, the kind boxes, UpDate, Cancel, YES,
  // ALL, SHOW FIELDS, the close button, "Set Individually", the listing.
  // (The listing's panel lies beside the others, so stacking it last hides
  // nothing.)
  const auto stack = [](std::initializer_list<HWND> order) {
    for (HWND window : order) {
      SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  };
  stack({fram2, alzFram_, fram3_, closBtn_, fram1_});
  stack({optSing_, rtb1_});
  stack({zlf1_, zlf2_, control("GoBtn(1)"), control("CanclBtn"), alz_, box});

  lbxAdapter_ = std::make_unique<ListBoxAdapter>(lbx_);
  zlf1Adapter_ = std::make_unique<CheckBoxAdapter>(zlf1_);
  zlf2Adapter_ = std::make_unique<CheckBoxAdapter>(zlf2_);
  alzAdapter_ = std::make_unique<CheckBoxAdapter>(alz_);
  optSingAdapter_ = std::make_unique<CheckBoxAdapter>(optSing_);
  rtb1Adapter_ = std::make_unique<ListingViewAdapter>(rtb1_);
  lblDBnamAdapter_ = std::make_unique<LabelAdapter>(lblDBnam_, /*autoSize=*/true, /*wordWrap=*/true);
  fram1Adapter_ = std::make_unique<VisibleAdapter>(fram1_);
  fram3Adapter_ = std::make_unique<VisibleAdapter>(fram3_);
  shoBtnAdapter_ = std::make_unique<VisibleAdapter>(shoBtn_);
  alzFramAdapter_ = std::make_unique<VisibleAdapter>(alzFram_);
  LabelAdapter(label3_, /*autoSize=*/true, /*wordWrap=*/false).Fit();
  LabelAdapter(closLbl_, /*autoSize=*/true, /*wordWrap=*/false).Fit();
}

void VetraWindow::createMenu() {
  HMENU dbm = CreatePopupMenu();
  AppendMenuW(dbm, MF_STRING, kOpenDbId, Widen(d::kOpenDbCaption).c_str());
  AppendMenuW(dbm, MF_SEPARATOR, 0, nullptr);  // Dash2
  AppendMenuW(dbm, MF_STRING, kExitPrgId, Widen(d::kExitPrgCaption).c_str());
  AppendMenuW(GetMenu(hwnd_), MF_POPUP, reinterpret_cast<UINT_PTR>(dbm),
              Widen(d::kDbmCaption).c_str());
  DrawMenuBar(hwnd_);
}

void VetraWindow::Form_Load() {
  backColours_[rtb1_] = DesignColour(d::kPaleYellow);
  // One tab stop, so that the value after the tab of every listing line
  // starts in one column, under the heading " Allow Zero Length ". The edit
  // control takes tab stops in dialog units of its own font; rather than
  // trust a conversion, measure where a tab lands and scale.
  const int wanted = Px(d::kListingTabStop);
  SetWindowTextW(rtb1_, L"\tX");
  int stop = 4 * wanted / 8;  // a first guess: 8 pixels a character
  for (int attempt = 0; attempt < 3; ++attempt) {
    SendMessageW(rtb1_, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    const LRESULT tabAt = SendMessageW(rtb1_, EM_POSFROMCHAR, 0, 0);
    const LRESULT xAt = SendMessageW(rtb1_, EM_POSFROMCHAR, 1, 0);
    const int landed = GET_X_LPARAM(xAt) - GET_X_LPARAM(tabAt);
    if (landed <= 0 || landed == wanted) break;
    stop = static_cast<int>(std::lround(static_cast<double>(stop) * wanted / landed));
  }
  SetWindowTextW(rtb1_, L"");
}

void VetraWindow::bindEvents(int id, int code) {
  // Menu items.
  if (id == kOpenDbId) return run([this] { logic_->OpenDb_Click(); });
  if (id == kExitPrgId) return run([this] { logic_->ExitPrg_Click(); });
  // Controls, in the design's order.
  for (const auto& [name, window] : controls_) {
    if (GetDlgCtrlID(window) != id) continue;
    if (name == "ClosBtn" && code == BN_CLICKED) return run([this] { logic_->ClosBtn_Click(); });
    if (name == "Lbx" && code == LBN_SELCHANGE) return run([this] { logic_->Lbx_Click(); });
    if (name == "AllBtn" && code == BN_CLICKED) return run([this] { logic_->AllBtn_Click(); });
    if (name == "ShoBtn" && code == BN_CLICKED) return run([this] { logic_->ShoBtn_Click(); });
    if (name == "GoBtn(1)" && code == BN_CLICKED) return run([this] { logic_->GoBtn_Click(1); });
    if (name == "ZLF(1)" && code == BN_CLICKED) return run([this] { logic_->ZLF_Click(1); });
    if (name == "ZLF(2)" && code == BN_CLICKED) return run([this] { logic_->ZLF_Click(2); });
    if (name == "ALZ" && code == BN_CLICKED) return run([this] { logic_->ALZ_Click(); });
    if (name == "CanclBtn" && code == BN_CLICKED) return run([this] { logic_->CanclBtn_Click(); });
    return;
  }
}

void VetraWindow::listingMouseUp(int button, int shift, int x, int y) {
  run([&] { logic_->RTB1_MouseUp(button, shift, x, y); });
}

HBRUSH VetraWindow::backBrush(HWND control, HDC dc) {
  const auto found = backColours_.find(control);
  if (found == backColours_.end()) return nullptr;
  SetBkColor(dc, found->second);
  return SolidBrush(found->second);
}

void VetraWindow::drawButton(const DRAWITEMSTRUCT& item) {
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  RECT area = item.rcItem;
  DrawFrameControl(item.hDC, &area, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  RECT face = area;
  InflateRect(&face, -2, -2);
  if (item.hwndItem == closBtn_) {
    HDC pictureDc = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(pictureDc, closePictures_[pressed ? 1 : 0]);
    const int size = d::kClosePictureSize;
    BitBlt(item.hDC, (area.left + area.right - size) / 2, (area.top + area.bottom - size) / 2,
           size, size, pictureDc, 0, 0, SRCCOPY);
    SelectObject(pictureDc, old);
    DeleteDC(pictureDc);
  } else {
    const auto colour = backColours_.find(item.hwndItem);
    if (colour != backColours_.end()) FillRect(item.hDC, &face, SolidBrush(colour->second));
    if (pressed) OffsetRect(&face, 1, 1);
    const std::wstring caption = WindowText(item.hwndItem);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(item.hDC, caption.c_str(), -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = area;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(item.hDC, &focus);
  }
}

LRESULT CALLBACK VetraWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<VetraWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<VetraWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT VetraWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = hwnd_;
  switch (message) {
    case WM_COMMAND:
      bindEvents(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case kListingMouseUp:
      listingMouseUp(static_cast<int>(wParam & 0xFF), static_cast<int>(wParam >> 8),
                     Twips(GET_X_LPARAM(lParam)), Twips(GET_Y_LPARAM(lParam)));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (HBRUSH brush = backBrush(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_DRAWITEM:
      drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CLOSE:
      // A handler letting pending events run (opening a file does) is still
      // working on the window's state, which closing destroys: the close
      // waits until it has returned.
      if (logic_ && logic_->InHandler()) {
        closeHeldBack_ = true;
        return 0;
      }
      break;
    case WM_DESTROY:
      // Closing the window releases the database at once.
      logic_.reset();
      return 0;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      if (endsProgram_) PostQuitMessage(0);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK VetraWindow::ListingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<VetraWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // The right and the middle button place the caret too, so that
      // releasing any button picks the line under the mouse.
      SetFocus(hwnd);
      const LRESULT at = SendMessageW(hwnd, EM_CHARFROMPOS, 0, lParam);
      // The position comes back in 16 bits; its line puts it in range.
      const auto line = static_cast<WPARAM>(HIWORD(at));
      const auto lineStart = static_cast<unsigned>(SendMessageW(hwnd, EM_LINEINDEX, line, 0));
      unsigned position = (lineStart & ~0xFFFFu) | LOWORD(at);
      if (position < lineStart) position += 0x10000u;
      SendMessageW(hwnd, EM_SETSEL, position, position);
      return 0;
    }
    case WM_CONTEXTMENU:
      return 0;  // no menu: the right button's release picks a field
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const LRESULT result = CallWindowProcW(self->listingDefault_, hwnd, message, wParam, lParam);
      const int button = message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 2 : 4;
      SendMessageW(GetParent(hwnd), kListingMouseUp,
                   static_cast<WPARAM>(button | (ShiftState(wParam) << 8)), lParam);
      return result;
    }
    default:
      return CallWindowProcW(self->listingDefault_, hwnd, message, wParam, lParam);
  }
}

}  // namespace azl::win32
