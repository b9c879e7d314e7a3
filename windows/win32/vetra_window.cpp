#include "windows/win32/vetra_window.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "editor/handler_guard.h"
#include "windows/win32/accessible_name.h"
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
// GiveFilesLater's files are due.
constexpr UINT kGiveFiles = WM_APP + 2;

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

DWORD LabelAlignment(unsigned settings) {
  if ((settings & d::kCentred) != 0) return SS_CENTER;
  if ((settings & d::kRightAligned) != 0) return SS_RIGHT;
  return SS_LEFT;
}

// The control of the client area that holds `design`: its outermost
// container, or the control itself.
const d::ControlDesign& Outermost(const d::ControlDesign& design) {
  const d::ControlDesign* at = &design;
  while (at->container[0] != '\0') at = &d::VetraControl(at->container);
  return *at;
}

// The dialog keys walk the controls down the stacking order, into a panel
// where the panel stands, so the controls of one panel take their turns one
// after another. The focus order is a round and may start anywhere: this is
// it from the first start at which each panel's controls come together.
std::vector<const d::ControlDesign*> FocusRoundByPanel() {
  const std::vector<const d::ControlDesign*> order = d::VetraFocusOrder();
  for (std::size_t start = 0; start < order.size(); ++start) {
    std::vector<const d::ControlDesign*> round(order.begin() + static_cast<std::ptrdiff_t>(start),
                                               order.end());
    round.insert(round.end(), order.begin(), order.begin() + static_cast<std::ptrdiff_t>(start));
    std::set<std::string_view> left;  // panels whose turn is over
    const char* current = nullptr;
    bool together = true;
    for (const d::ControlDesign* control : round) {
      const char* panel = Outermost(*control).name;
      if (current != nullptr && std::string_view(current) != panel) left.insert(current);
      together = together && left.count(panel) == 0;
      current = panel;
    }
    if (together) return round;
  }
  return order;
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
  // Files dragged from Explorer come as WM_DROPFILES.
  DragAcceptFiles(hwnd_, TRUE);
}

VetraWindow::~VetraWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  for (auto& [design, made] : fonts_) DeleteObject(made);
  for (HBITMAP picture : closePictures_) DeleteObject(picture);
}

void VetraWindow::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

void VetraWindow::GiveFiles(const std::vector<std::wstring>& names) {
  azl::EventArgs args;
  for (const std::wstring& name : names) {
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(length > 0 && length < full.size() ? length : 0);
    if (full.empty()) full = name;
    const DWORD attributes = GetFileAttributesW(full.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    args.files.push_back({Narrow(full), folder});
  }
  raise(d::kVetraName, azl::ControlEvent::kFilesGiven, args);
}

void VetraWindow::GiveFilesLater(std::vector<std::wstring> names) {
  filesLater_ = std::move(names);
  PostMessageW(hwnd_, kGiveFiles, 0, 0);
}

HWND VetraWindow::control(const std::string& name) const {
  const auto found = controls_.find(name);
  return found != controls_.end() ? found->second : nullptr;
}

azl::VetraControls VetraWindow::controls() {
  return adapters_.ForVetra(dlg_, msg_, password_, host_);
}

HFONT VetraWindow::font(const d::Font& design) {
  HFONT& made = fonts_[&design];
  if (made == nullptr) made = MakeFont(design);
  return made;
}

void VetraWindow::createControls() {
  for (const d::ControlDesign& design : d::kVetraControls) {
    HWND container = design.container[0] == '\0' ? hwnd_ : control(design.container);
    const DWORD style = WS_CLIPSIBLINGS | (design.visible ? WS_VISIBLE : 0) |
                        (design.tabPosition >= 0 ? WS_TABSTOP : 0);
    HWND window = makeControl(container, design, style);
    adapters_.Add(design.name, std::make_unique<VisibleAdapter>(window));
    if (design.back != d::kNoColour) {
      backColours_[window] = d::IsSystemColour(design.back)
                                 ? GetSysColor(d::SystemColourIndex(design.back))
                                 : DesignColour(design.back);
    }
    // A label that wraps keeps its drawn height until its caption changes.
    if (design.kind == d::Kind::kLabel && (design.settings & d::kAutoSize) != 0 &&
        (design.settings & d::kWordWrap) == 0) {
      LabelAdapter(window, /*autoSize=*/true, /*wordWrap=*/false).Fit();
    }
  }
  stackControls();
}

HWND VetraWindow::createChild(const wchar_t* windowClass, const d::ControlDesign& design,
                              HWND container, DWORD style, DWORD exStyle) {
  const RECT place = PlaceRect(design.place);
  // Identifiers count from 100, in the order of the design's table.
  const int id = 100 + static_cast<int>(byId_.size());
  // A control without a caption is named by what it is for (see
  // accessible_name.h); the listing's window text is the listing itself.
  const bool named = design.caption[0] == '\0' && design.purpose != nullptr;
  const char* text = named && design.kind != d::Kind::kListing ? design.purpose : design.caption;
  HWND window = CreateWindowExW(exStyle, windowClass, Widen(text).c_str(),
                                WS_CHILD | style, place.left, place.top, place.right - place.left,
                                place.bottom - place.top, container,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                                GetModuleHandleW(nullptr), nullptr);
  controls_[design.name] = window;
  byId_[id] = &design;
  if (named && (design.kind == d::Kind::kListing || design.kind == d::Kind::kListBox)) {
    AnnotateName(window, Widen(design.purpose));
  }
  const d::Font& face = design.font != nullptr ? *design.font : d::kDialogFont;
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font(face)), FALSE);
  return window;
}

HWND VetraWindow::makeControl(HWND container, const d::ControlDesign& design, DWORD style) {
  const bool autoSize = (design.settings & d::kAutoSize) != 0;
  const bool wordWrap = (design.settings & d::kWordWrap) != 0;
  switch (design.kind) {
    case d::Kind::kLine:
      return createChild(L"STATIC", design, container, style | SS_ETCHEDHORZ);
    case d::Kind::kLabel: {
      HWND label = createChild(L"STATIC", design, container,
                               style | SS_NOPREFIX | LabelAlignment(design.settings) |
                                   ((design.settings & d::kBorder) != 0 ? WS_BORDER : 0));
      adapters_.Add(design.name, std::make_unique<LabelAdapter>(label, autoSize, wordWrap));
      return label;
    }
    case d::Kind::kPanel:
      return createChild(kPanelClass, design, container, style | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    case d::Kind::kFrame: {
      // A panel holding a group box and, beside it rather than in it, the
      // controls it frames (a button cannot contain controls).
      HWND panel = createChild(kPanelClass, design, container, style | WS_CLIPCHILDREN,
                               WS_EX_CONTROLPARENT);
      HWND box = CreateWindowExW(0, L"BUTTON", Widen(design.caption).c_str(),
                                 WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, Px(design.place.width),
                                 Px(design.place.height), panel, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
      SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font(d::kDialogFont)), FALSE);
      frameBoxes_.push_back(box);
      return panel;
    }
    case d::Kind::kListBox: {
      HWND list = createChild(L"LISTBOX", design, container,
                              style | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_EXTENDEDSEL |
                                  LBS_HASSTRINGS);
      // As tall as the panel below its top: the list keeps to whole rows
      // itself (no LBS_NOINTEGRALHEIGHT), so every row it shows is whole.
      RECT panelArea{};
      GetClientRect(container, &panelArea);
      const RECT place = PlaceRect(design.place);
      SetWindowPos(list, nullptr, 0, 0, place.right - place.left, panelArea.bottom - place.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      adapters_.Add(design.name, std::make_unique<ListBoxAdapter>(list));
      return list;
    }
    case d::Kind::kButton:
      // Graphical, with a back colour: drawn by the window (WM_DRAWITEM).
      return subclassButton(createChild(
          L"BUTTON", design, container, style | (design.back != d::kNoColour ? BS_OWNERDRAW : BS_PUSHBUTTON)));
    case d::Kind::kPictureButton:
      closePictures_[0] = MakeClosePicture(false);
      closePictures_[1] = MakeClosePicture(true);
      return subclassButton(createChild(L"BUTTON", design, container, style | BS_OWNERDRAW));
    case d::Kind::kCheckBox: {
      HWND box = subclassButton(createChild(L"BUTTON", design, container, style | BS_AUTOCHECKBOX));
      SendMessageW(box, BM_SETCHECK, design.value == azl::kChecked ? BST_CHECKED : BST_UNCHECKED, 0);
      adapters_.Add(design.name, std::make_unique<CheckBoxAdapter>(box));
      return box;
    }
    case d::Kind::kListing: {
      HWND edit = createChild(L"EDIT", design, container,
                              style | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                  ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                              WS_EX_CLIENTEDGE);
      // A listing may run to tens of thousands of lines.
      SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
      SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      listingDefault_ = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListingProc)));
      auto adapter = std::make_unique<ListingViewAdapter>(edit);
      listing_ = adapter.get();
      adapters_.Add(design.name, std::move(adapter));
      return edit;
    }
  }
  return nullptr;
}

HWND VetraWindow::subclassButton(HWND button) {
  // GWLP_USERDATA is the button's own to use: the system's class keeps its
  // state elsewhere.
  SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  buttonDefault_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc)));
  return button;
}

// The dialog keys (Tab) walk the controls down the stacking order, into a
// panel's controls where the panel stands; the panels take no focus of
// their own. Stacked by FocusRoundByPanel, they go round the design's
// order. The labels and lines go behind everything: a label is no window in
// the design, so a windowed control stands in front of it, and a long path
// that wraps its label never covers a heading or a list.
void VetraWindow::stackControls() {
  const auto toBottom = [](HWND window) {
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  };
  std::set<HWND> stacked;
  for (const d::ControlDesign* design : FocusRoundByPanel()) {
    HWND outer = control(Outermost(*design).name);
    if (stacked.insert(outer).second) toBottom(outer);
    if (outer != control(design->name)) toBottom(control(design->name));
  }
  for (const d::ControlDesign& design : d::kVetraControls) {
    if (design.kind == d::Kind::kLabel || design.kind == d::Kind::kLine) toBottom(control(design.name));
  }
  // A frame's box lies under the controls it frames, its line included.
  for (HWND box : frameBoxes_) toBottom(box);
}

void VetraWindow::createMenu() {
  HMENU dbm = CreatePopupMenu();
  for (const d::MenuItemDesign& item : d::kDbmItems) {
    if (std::string_view(item.caption) == "-") {
      AppendMenuW(dbm, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(dbm, MF_STRING, static_cast<UINT_PTR>(MenuId(item.name)), Widen(item.caption).c_str());
    }
  }
  AppendMenuW(GetMenu(hwnd_), MF_POPUP, reinterpret_cast<UINT_PTR>(dbm), Widen(d::kDbm.caption).c_str());
  DrawMenuBar(hwnd_);
}

void VetraWindow::Form_Load() {
  HWND rtb1 = control("Rtb1");
  backColours_[rtb1] = DesignColour(d::kPaleYellow);
  // One tab stop, so that the value after the tab of every listing line
  // starts in one column, under the heading " Allow Zero Length ". The edit
  // control takes tab stops in dialog units of its own font; rather than
  // trust a conversion, measure where a tab lands and scale.
  const int wanted = Px(d::kListingTabStop);
  SetWindowTextW(rtb1, L"\tX");
  int stop = 4 * wanted / 8;  // a first guess: 8 pixels a character
  for (int attempt = 0; attempt < 3; ++attempt) {
    SendMessageW(rtb1, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    const LRESULT tabAt = SendMessageW(rtb1, EM_POSFROMCHAR, 0, 0);
    const LRESULT xAt = SendMessageW(rtb1, EM_POSFROMCHAR, 1, 0);
    const int landed = GET_X_LPARAM(xAt) - GET_X_LPARAM(tabAt);
    if (landed <= 0 || landed == wanted) break;
    stop = static_cast<int>(std::lround(static_cast<double>(stop) * wanted / landed));
  }
  SetWindowTextW(rtb1, L"");
}

void VetraWindow::command(int id, int code) {
  for (const d::MenuItemDesign& item : d::kDbmItems) {
    if (MenuId(item.name) == id) return raise(item.name, azl::ControlEvent::kClick);
  }
  const auto found = byId_.find(id);
  if (found == byId_.end()) return;
  // A list tells of each change of its selection, a button or a box of
  // each press or change of value; a control's other news is no event.
  const d::ControlDesign& design = *found->second;
  if (code == (design.kind == d::Kind::kListBox ? LBN_SELCHANGE : BN_CLICKED)) {
    raise(design.name, azl::ControlEvent::kClick);
  }
}

void VetraWindow::raise(std::string_view control, azl::ControlEvent event, const azl::EventArgs& args) {
  const azl::EventBinding* binding = azl::FindEventBinding(control, event);
  if (binding == nullptr || !logic_) return;  // no handler, or a late message to a closed window
  azl::RunEventHandler(*logic_, msg_, [&] { binding->handler(*logic_, args); });
  // A close held back while a handler ran (see WM_CLOSE) goes ahead once
  // the outermost one has returned.
  if (closeHeldBack_ && logic_ && !logic_->InHandler()) {
    closeHeldBack_ = false;
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  }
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
  const auto design = byId_.find(static_cast<int>(item.CtlID));
  if (design != byId_.end() && design->second->kind == d::Kind::kPictureButton) {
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
      command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case kListingMouseUp:
      raise("Rtb1", azl::ControlEvent::kMouseUp,
            azl::EventArgs::MouseUp(static_cast<int>(wParam & 0xFF), static_cast<int>(wParam >> 8),
                                    Twips(GET_X_LPARAM(lParam)), Twips(GET_Y_LPARAM(lParam))));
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
    case WM_DROPFILES: {
      auto* drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::wstring> names(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
      for (UINT i = 0; i < names.size(); ++i) {
        names[i].resize(DragQueryFileW(drop, i, nullptr, 0) + 1);
        names[i].resize(DragQueryFileW(drop, i, names[i].data(), static_cast<UINT>(names[i].size())));
      }
      DragFinish(drop);
      GiveFiles(names);
      return 0;
    }
    case kGiveFiles:
      GiveFiles(std::exchange(filesLater_, {}));
      return 0;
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
      for (const d::ControlDesign& design : d::kVetraControls) {
        if (design.kind == d::Kind::kListing || design.kind == d::Kind::kListBox) {
          ClearNameAnnotation(control(design.name));
        }
      }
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

LRESULT CALLBACK VetraWindow::ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<VetraWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const LRESULT result = CallWindowProcW(self->buttonDefault_, hwnd, message, wParam, lParam);
  const LONG_PTR type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX) {
    self->markFocus(hwnd, message);
    return result;
  }
  switch (message) {
    case WM_GETDLGCODE: {
      // Enter comes to the button itself, its key and its character (the
      // dialog keys would send it to a default button, which this window
      // has none of, and look for a mnemonic with the character).
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      const bool enter = key != nullptr && key->wParam == VK_RETURN &&
                         (key->message == WM_KEYDOWN || key->message == WM_CHAR);
      return enter ? result | DLGC_WANTMESSAGE : result;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        // Pressed, as a click or Space presses it.
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
      }
      return result;
    default:
      return result;
  }
}

// The system marks a check box's focus by inverting a dotted rectangle over
// its back colour, which a mid-grey (the application workspace behind "Set
// Individually") hides: inverted, it changes by one level. So a box with a
// back colour of the design gets a dotted rectangle in the text colour
// around it too, drawn after the system has painted the box.
void VetraWindow::markFocus(HWND box, UINT message) {
  const auto colour = backColours_.find(box);
  if (colour == backColours_.end()) return;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE:
      // The system draws or takes away its own mark outside WM_PAINT.
      InvalidateRect(box, nullptr, TRUE);
      return;
    case WM_PAINT:
      break;
    default:
      return;
  }
  const bool hidden = (SendMessageW(box, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
  if (GetFocus() != box || hidden) return;
  RECT area{};
  GetClientRect(box, &area);
  HDC dc = GetDC(box);
  HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, colour->second);
  Rectangle(dc, area.left, area.top, area.right, area.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(box, dc);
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
    case WM_LBUTTONDBLCLK:
      // The second press of a double-click places the caret as the first
      // did, selecting no word: its release is a second pick of the same
      // line (the first pick's new listing put the caret at the start).
      return CallWindowProcW(self->listingDefault_, hwnd, WM_LBUTTONDOWN, wParam, lParam);
    case WM_GETDLGCODE:
      // A read-only listing types nothing: Tab and Shift+Tab go on to the
      // next control, and coming in by Tab selects nothing.
      return CallWindowProcW(self->listingDefault_, hwnd, message, wParam, lParam) &
             ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_HASSETSEL);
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
