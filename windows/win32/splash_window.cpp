/*
 * Runs the splash window. The constructor creates it hidden, with three static labels, and centres
 * it. The first activation draws the gradient into a bitmap, shows L2 and Label4, and starts the
 * schedule and the timer. Each timer tick asks the schedule what to do: grow the credit font, hand
 * over, or do nothing. Handing over calls showMain, destroys the window, then drains the queue,
 * re-posting any quit message it meets. WindowProc finds the object through GWLP_USERDATA, which
 * is stored on WM_NCCREATE from the pointer given to CreateWindowExW.
 */
#include "windows/win32/splash_window.h"

#include <string>
#include <vector>

#include "windows/design/splash_gradient.h"
#include "windows/win32/gdi.h"
#include "windows/win32/resources.h"
#include "windows/win32/vetra_window.h"

namespace azl::win32 {
namespace {

namespace d = azl::design;

constexpr wchar_t kSplashClass[] = L"AzlSplash";
// A fixed single border and a caption, without a control box (no system
// menu, so no close, minimise or maximise button).
constexpr DWORD kSplashStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;

void RegisterSplashClass(WNDPROC proc) {
  // The static local registers the class once per process, on the first construction.
  static const bool registered = [proc] {
    RegisterWindowClasses();  // the process's DPI awareness comes first
    WNDCLASSEXW splash{};
    splash.cbSize = sizeof splash;
    splash.lpfnWndProc = proc;
    splash.hInstance = GetModuleHandleW(nullptr);
    splash.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_BTNFACE + 1 is the system-colour form of a class brush. It fills the client area until
    // the gradient exists.
    splash.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    splash.hIcon = LoadIconW(splash.hInstance, MAKEINTRESOURCEW(AZL_IDI_PROGRAM));
    splash.hIconSm = static_cast<HICON>(LoadImageW(splash.hInstance, MAKEINTRESOURCEW(AZL_IDI_PROGRAM),
                                                   IMAGE_ICON, 16, 16, 0));
    splash.lpszClassName = kSplashClass;
    RegisterClassExW(&splash);
    return true;
  }();
  (void)registered;
}

}  // namespace

SplashWindow::SplashWindow(std::function<void()> showMain, bool endsProgram)
    : showMain_(std::move(showMain)), endsProgram_(endsProgram) {
  RegisterSplashClass(WindowProc);
  // AdjustWindowRectEx grows the design's client size by the caption and border, so the client
  // area comes out at exactly Px of the design size.
  RECT outer{0, 0, Px(d::kSplashClientWidth), Px(d::kSplashClientHeight)};
  AdjustWindowRectEx(&outer, kSplashStyle, FALSE, 0);
  // Position 0,0 is temporary, because Form_Load centres the window once its outer size is known.
  // this is passed on to WM_NCCREATE.
  hwnd_ = CreateWindowExW(0, kSplashClass, Widen(d::kWindowCaption).c_str(), kSplashStyle, 0, 0,
                          outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  // Both fonts are owned here and deleted in the destructor. The credit font is replaced on each
  // grow tick.
  titleFont_ = MakeFont(d::kSplashTitleFont);
  creditFont_ = MakeFont(d::kSplashCreditFont);
  // Hidden until activation; their back colour comes with WM_CTLCOLORSTATIC.
  const auto makeLabel = [this](const d::ControlDesign& design, HFONT font) {
    const RECT place = PlaceRect(design.place);
    // Only labels whose design sets kRightAligned are right-aligned; every other label is centred.
    const DWORD align = (design.settings & d::kRightAligned) != 0 ? SS_RIGHT : SS_CENTER;
    HWND label = CreateWindowExW(0, L"STATIC", Widen(design.caption).c_str(),
                                 WS_CHILD | SS_NOPREFIX | align, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, hwnd_, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    // FALSE means no redraw, since the label is still hidden.
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return label;
  };
  label3_ = makeLabel(d::kSplashLabel3, titleFont_);
  label4_ = makeLabel(d::kSplashLabel4, titleFont_);
  l2_ = makeLabel(d::kSplashL2, creditFont_);
  // The credit text comes from the version. placeCredit then sizes L2 to that text in the initial
  // credit font.
  SetWindowTextW(l2_, Widen(d::CreditLine(AZLEDIT_VERSION)).c_str());
  placeCredit();
  // Centring runs last, once the window's outer size is final.
  Form_Load();
}

// After a hand-over or a close, WM_NCDESTROY has already cleared hwnd_, so DestroyWindow runs only
// for a window that is still open.
SplashWindow::~SplashWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  DeleteObject(titleFont_);
  DeleteObject(creditFont_);
  if (gradient_ != nullptr) DeleteObject(gradient_);
}

// Any index other than 2, 3 or 4 gives null.
HWND SplashWindow::label(int index) const {
  return index == 2 ? l2_ : index == 3 ? label3_ : index == 4 ? label4_ : nullptr;
}

void SplashWindow::Form_Load() {
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  // The outer size is measured from the window itself. The resulting place goes through Px, like
  // the design's other measures.
  const d::ScreenPlace place =
      d::CentredOnScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                         outer.right - outer.left, outer.bottom - outer.top, ScreenDpi());
  SetWindowPos(hwnd_, nullptr, Px(place.left), Px(place.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SplashWindow::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  // Becoming the active window starts the show (WM_ACTIVATE).
  SetForegroundWindow(hwnd_);
  // UpdateWindow paints at once, without waiting for the message loop.
  UpdateWindow(hwnd_);
}

void SplashWindow::Form_activate() {
  // Any later activation, or a test's direct call followed by a real one, returns here and draws
  // nothing again.
  if (activated_) return;
  activated_ = true;
  // The gradient is drawn once, here, into a bitmap; painting only copies it.
  RECT client{};
  GetClientRect(hwnd_, &client);
  const std::vector<d::Rgb> rows = d::SplashGradientRows(client.bottom);
  HDC screen = GetDC(hwnd_);
  HDC dc = CreateCompatibleDC(screen);
  // The max with 1 keeps the bitmap at least 1 by 1 if the client area is empty.
  gradient_ = CreateCompatibleBitmap(screen, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
  ReleaseDC(hwnd_, screen);
  HGDIOBJ old = SelectObject(dc, gradient_);
  // Lines one pixel high, in plain copy mode; the row past the client area
  // is computed but falls outside.
  std::int16_t& Cnt = schedule_.Cnt;
  // Cnt is a reference to the schedule's own field, so the loop counts in it. The loop stops at
  // the shorter of the row list and the client height.
  for (Cnt = 0; Cnt < static_cast<std::int16_t>(rows.size()) && Cnt < client.bottom; ++Cnt) {
    const d::Rgb& row = rows[static_cast<std::size_t>(Cnt)];
    const RECT line{0, Cnt, client.right, Cnt + 1};
    HBRUSH brush = CreateSolidBrush(RGB(row.red, row.green, row.blue));
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // The erase flag is FALSE because WM_ERASEBKGND does nothing once gradient_ exists; WM_PAINT
  // copies the bitmap instead.
  InvalidateRect(hwnd_, nullptr, FALSE);
  ShowWindow(l2_, SW_SHOW);
  ShowWindow(label4_, SW_SHOW);
  // Start runs before SetTimer, so the schedule is started before any tick can arrive.
  schedule_.Start();
  SetTimer(hwnd_, kTimer1, d::kTimer1IntervalMs, nullptr);
}

void SplashWindow::Timer1_Timer() {
  switch (schedule_.Tick()) {
    case d::SplashSchedule::Step::kGrowCredit: {
      // L2 switches to the new font before the old one is deleted, so the label never holds a
      // deleted font.
      HFONT grown = MakeFont(d::kSplashCreditFont, schedule_.creditPoints());
      SendMessageW(l2_, WM_SETFONT, reinterpret_cast<WPARAM>(grown), FALSE);
      DeleteObject(creditFont_);
      creditFont_ = grown;
      placeCredit();
      break;
    }
    case d::SplashSchedule::Step::kShowMain:
      // The timer stops first, so no further tick reaches a window that is being destroyed.
      KillTimer(hwnd_, kTimer1);
      ShowMain();
      break;
    case d::SplashSchedule::Step::kNothing:
      break;
  }
}

void SplashWindow::ShowMain() {
  // handedOver_ is set before DestroyWindow, so WM_NCDESTROY does not post a quit.
  handedOver_ = true;
  if (showMain_) showMain_();
  DestroyWindow(hwnd_);
  MSG message;
  // Draining runs whatever is pending after the destroy, including what the main window posted
  // while showing, before this returns.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // A quit message taken from the queue here is posted again and draining stops, so the
      // program's own loop still ends on it.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void SplashWindow::placeCredit() {
  const std::wstring text = WindowText(l2_);
  HDC dc = GetDC(l2_);
  HGDIOBJ old = SelectObject(dc, creditFont_);
  RECT fit{0, 0, 0, 0};
  // DT_CALCRECT measures without drawing. fit.right and fit.bottom receive the text's width and
  // height in the current credit font.
  DrawTextW(dc, text.c_str(), -1, &fit, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(l2_, dc);
  const int right = Px(schedule_.creditRight());
  // The label's left edge is right minus the text width: for example, right 400 and a text 120
  // wide give left 280.
  SetWindowPos(l2_, nullptr, right - fit.right, Px(schedule_.creditTop()), fit.right, fit.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The label draws its text anew in its new font, and the window the
  // gradient where the label stood before.
  InvalidateRect(l2_, nullptr, TRUE);
  // FALSE, because the gradient is copied in WM_PAINT rather than erased.
  InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK SplashWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message that carries the creation parameter. Messages before it find
  // no object and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<SplashWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // hwnd_ is set here, before CreateWindowExW returns, so handlers that run during creation can
    // already use it.
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<SplashWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT SplashWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // A local copy is kept because WM_NCDESTROY clears hwnd_ but still needs the handle.
  HWND hwnd = hwnd_;
  switch (message) {
    case WM_ACTIVATE:
      // Only the first activation counts: coming back from another program
      // draws nothing again.
      if (LOWORD(wParam) != WA_INACTIVE) Form_activate();
      // WM_ACTIVATE still reaches DefWindowProcW, which sets the focus.
      break;
    case WM_TIMER:
      if (wParam == kTimer1) Timer1_Timer();
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 marks the background as erased, so no button face is painted under the copied
      // bitmap.
      if (gradient_ != nullptr) return 1;  // the gradient covers it all
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      if (gradient_ != nullptr) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, gradient_);
        BITMAP size{};
        GetObjectW(gradient_, sizeof size, &size);
        // The whole bitmap is copied; BeginPaint's clipping limits the copy to the update region.
        BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // The labels' back colour, a colour of the system.
      const COLORREF colour = GetSysColor(d::SystemColourIndex(d::kSplashL2.back));
      SetBkColor(reinterpret_cast<HDC>(wParam), colour);
      // SetBkColor covers the text's background, and the returned brush fills the rest of the
      // label.
      return reinterpret_cast<LRESULT>(SolidBrush(colour));
    }
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      // KillTimer uses the local copy, because hwnd_ is already null at this point.
      KillTimer(hwnd, kTimer1);
      // The quit is posted only when the splash ends the program and closed early. After a
      // hand-over, the main window's closing ends the program instead.
      if (endsProgram_ && !handedOver_) PostQuitMessage(0);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace azl::win32
