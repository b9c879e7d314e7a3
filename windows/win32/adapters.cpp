#include "windows/win32/adapters.h"

#include <commdlg.h>

#include <algorithm>

#include "windows/design/vetra_design.h"
#include "windows/win32/gdi.h"
#include "windows/win32/resources.h"

namespace azl::win32 {
namespace {

// What a user's action would have told the parent.
void Notify(HWND control, WORD code) {
  SendMessageW(GetParent(control), WM_COMMAND,
               MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

bool Contains(std::string_view chars, wchar_t c) {
  return c < 0x80 && chars.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// ---- CheckBoxAdapter ----

azl::CheckValue CheckBoxAdapter::Value() const {
  return SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED ? azl::kChecked : azl::kUnchecked;
}

void CheckBoxAdapter::SetValue(azl::CheckValue value) {
  // Only 0 and 1 are produced; greyed (2) would need a three-state box.
  if (value == Value()) return;
  SendMessageW(box_, BM_SETCHECK, value != azl::kUnchecked ? BST_CHECKED : BST_UNCHECKED, 0);
  Notify(box_, BN_CLICKED);
}

void CheckBoxAdapter::SetCaption(const std::string& caption) {
  SetWindowTextW(box_, Widen(caption).c_str());
}

// ---- ListBoxAdapter ----

void ListBoxAdapter::Clear() { SendMessageW(list_, LB_RESETCONTENT, 0, 0); }

void ListBoxAdapter::AddItem(const std::string& text) {
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

int ListBoxAdapter::Count() const {
  return static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
}

bool ListBoxAdapter::Selected(int index) const {
  return SendMessageW(list_, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

void ListBoxAdapter::SetSelected(int index, bool selected) {
  SendMessageW(list_, LB_SETSEL, selected ? TRUE : FALSE, static_cast<LPARAM>(index));
  // Selecting an item also makes it the current one, before the handler
  // runs, so that it sees both at once.
  if (selected) SendMessageW(list_, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
  Notify(list_, LBN_SELCHANGE);
}

std::string ListBoxAdapter::CurrentText() const {
  if (Count() == 0) return {};
  const LRESULT index = SendMessageW(list_, LB_GETCARETINDEX, 0, 0);
  if (index < 0) return {};
  const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return Narrow(text);
}

// ---- ListingViewAdapter ----

void ListingViewAdapter::SetText(const std::string& text) {
  text_ = text;
  wide_ = Widen(text);
  lineStarts_.assign(1, 0);
  std::wstring shown;
  shown.reserve(wide_.size() + wide_.size() / 16);
  for (std::size_t i = 0; i < wide_.size(); ++i) {
    if (wide_[i] == L'\n') {
      shown += L"\r\n";
      lineStarts_.push_back(static_cast<int>(i) + 1);
    } else {
      shown += wide_[i];
    }
  }
  SetWindowTextW(edit_, shown.c_str());
  SendMessageW(edit_, EM_SETSEL, 0, 0);
}

int ListingViewAdapter::ToControl(int position) const {
  // Each line before the position's own adds its CR.
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
  const int line = static_cast<int>(next - lineStarts_.begin()) - 1;
  return position + std::max(line, 0);
}

int ListingViewAdapter::FromControl(int position) const {
  const int line = static_cast<int>(SendMessageW(edit_, EM_LINEFROMCHAR, static_cast<WPARAM>(position), 0));
  const int lineStart = static_cast<int>(SendMessageW(edit_, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  // A position between a CR and its LF counts as the line's end.
  const int listingStart = line < static_cast<int>(lineStarts_.size())
                               ? lineStarts_[static_cast<std::size_t>(line)]
                               : static_cast<int>(wide_.size());
  const int listingEnd = line + 1 < static_cast<int>(lineStarts_.size())
                             ? lineStarts_[static_cast<std::size_t>(line) + 1] - 1
                             : static_cast<int>(wide_.size());
  return std::clamp(listingStart + (position - lineStart), listingStart, listingEnd);
}

int ListingViewAdapter::Caret() const {
  DWORD start = 0, end = 0;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return FromControl(static_cast<int>(end));
}

void ListingViewAdapter::Select(int anchor, int caret) {
  const int size = static_cast<int>(wide_.size());
  SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(ToControl(std::clamp(anchor, 0, size))),
               static_cast<LPARAM>(ToControl(std::clamp(caret, 0, size))));
}

void ListingViewAdapter::UpTo(std::string_view chars, bool forward) {
  const int end = static_cast<int>(wide_.size());
  int position = Caret();
  if (forward) {
    while (position < end && !Contains(chars, wide_[static_cast<std::size_t>(position)])) ++position;
  } else {
    while (position > 0 && !Contains(chars, wide_[static_cast<std::size_t>(position) - 1])) --position;
  }
  Select(position, position);
}

void ListingViewAdapter::SpanUntil(std::string_view chars) {
  const int end = static_cast<int>(wide_.size());
  const int anchor = Caret();
  int position = anchor;
  while (position < end && !Contains(chars, wide_[static_cast<std::size_t>(position)])) ++position;
  Select(anchor, position);
}

std::string ListingViewAdapter::SelectedText() const {
  DWORD start = 0, end = 0;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const int from = FromControl(static_cast<int>(std::min(start, end)));
  const int to = FromControl(static_cast<int>(std::max(start, end)));
  return Narrow(std::wstring_view(wide_).substr(static_cast<std::size_t>(from),
                                                static_cast<std::size_t>(to - from)));
}

// ---- VisibleAdapter, LabelAdapter ----

bool VisibleAdapter::IsVisible() const {
  return (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void VisibleAdapter::SetVisible(bool visible) { ShowWindow(window_, visible ? SW_SHOW : SW_HIDE); }

std::string LabelAdapter::Caption() const { return Narrow(WindowText(label_)); }

void LabelAdapter::SetCaption(const std::string& caption) {
  SetWindowTextW(label_, Widen(caption).c_str());
  Fit();
}

void LabelAdapter::Fit() {
  if (!autoSize_) return;
  RECT place{};
  GetWindowRect(label_, &place);
  MapWindowPoints(nullptr, GetParent(label_), reinterpret_cast<POINT*>(&place), 2);
  const std::wstring text = WindowText(label_);
  HDC dc = GetDC(label_);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label_, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  RECT window{};
  GetWindowRect(label_, &window);
  RECT client{};
  GetClientRect(label_, &client);
  const int borderX = (window.right - window.left) - client.right;
  const int borderY = (window.bottom - window.top) - client.bottom;
  RECT fit{0, 0, wordWrap_ ? client.right : 0, 0};
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &fit,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  ReleaseDC(label_, dc);
  const int height = std::max<int>(fit.bottom, metrics.tmHeight) + borderY;
  const int width = wordWrap_ ? place.right - place.left : fit.right + borderX;
  SetWindowPos(label_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- FileDialogAdapter ----

FileDialogAdapter::FileDialogAdapter(HWND owner)
    : owner_(owner), chooser_(AskWithOpenDialog), fileName_(azl::design::kDialogInitialFileName) {}

void FileDialogAdapter::ShowOpen() {
  const std::optional<std::string> chosen = chooser_(owner_, fileName_);
  if (!chosen) {
    throw azl::ControlError(azl::kDialogCancelNumber, std::string(azl::kDialogCancelText));
  }
  fileName_ = *chosen;
}

std::optional<std::string> AskWithOpenDialog(HWND owner, const std::string& name) {
  // Room for a long path; the dialog starts with the last name in it.
  std::wstring file(32768, L'\0');
  const std::wstring start = Widen(name);
  start.copy(file.data(), std::min(start.size(), file.size() - 1));
  // Name and pattern pairs, each ending in a NUL, the list in a second one.
  std::wstring filter = Widen(azl::design::kDialogFilterName);
  filter += L'\0';
  filter += Widen(azl::design::kDialogFilterPattern);
  filter += L'\0';
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();  // c_str() adds the final NUL
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = L"C:";
  // Neither OFN_FILEMUSTEXIST nor OFN_PATHMUSTEXIST: a typed name of a
  // missing file, or in a missing folder, comes back as typed, and the open
  // command reports it (3024, 3044). The working folder stays.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;  // cancelled, or the dialog failed
  return Narrow(file.c_str());
}

// ---- MessageBoxAdapter ----

MessageBoxAdapter::MessageBoxAdapter(HWND owner)
    : owner_(owner), shower_(ShowMessageBox), asker_(AskYesNoBox) {}

void MessageBoxAdapter::ShowWithDetails(const std::string& text, const std::string& details) {
  shower_(owner_, text, details);
}

namespace {

struct DetailedMessage {
  std::wstring text;
  std::wstring details;
  int collapsedHeight = 0;  // the dialog's outer height with the details hidden
};

// Lays the box out for its text: the text as tall as it wraps at the box's
// width, the buttons under it, the details (hidden) under them.
void LayOutMessage(HWND dialog, DetailedMessage& message) {
  HWND text = GetDlgItem(dialog, AZL_IDC_MESSAGE_TEXT);
  RECT textPlace{};
  GetWindowRect(text, &textPlace);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&textPlace), 2);
  HDC dc = GetDC(text);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
  RECT fit{0, 0, textPlace.right - textPlace.left, 0};
  DrawTextW(dc, message.text.c_str(), -1, &fit, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(text, dc);
  const int grow = std::max<int>(fit.bottom - (textPlace.bottom - textPlace.top), 0);
  SetWindowPos(text, nullptr, 0, 0, textPlace.right - textPlace.left,
               textPlace.bottom - textPlace.top + grow, SWP_NOMOVE | SWP_NOZORDER);
  for (int id : {IDOK, AZL_IDC_MESSAGE_MORE, AZL_IDC_MESSAGE_DETAILS}) {
    HWND item = GetDlgItem(dialog, id);
    RECT place{};
    GetWindowRect(item, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(item, nullptr, place.left, place.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  RECT details{};
  GetWindowRect(GetDlgItem(dialog, AZL_IDC_MESSAGE_DETAILS), &details);
  RECT outer{};
  GetWindowRect(dialog, &outer);
  // Collapsed, the box ends a margin below its buttons, where the details
  // begin.
  message.collapsedHeight = details.top - outer.top;
  SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, message.collapsedHeight,
               SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK MessageProc(HWND dialog, UINT code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<DetailedMessage*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (code) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      message = reinterpret_cast<DetailedMessage*>(lParam);
      SetWindowTextW(dialog, Widen(azl::design::kProgramTitle).c_str());
      SetDlgItemTextW(dialog, AZL_IDC_MESSAGE_TEXT, message->text.c_str());
      // The edit control breaks lines at CR LF only.
      std::wstring details;
      for (wchar_t c : message->details) {
        if (c == L'\n') details += L'\r';
        details += c;
      }
      SetDlgItemTextW(dialog, AZL_IDC_MESSAGE_DETAILS, details.c_str());
      LayOutMessage(dialog, *message);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == AZL_IDC_MESSAGE_MORE) {
        HWND details = GetDlgItem(dialog, AZL_IDC_MESSAGE_DETAILS);
        const bool show = !IsWindowVisible(details);
        RECT outer{};
        GetWindowRect(dialog, &outer);
        RECT place{};
        GetWindowRect(details, &place);
        // Shown, the box ends a margin below the details.
        const int height = show ? place.bottom - outer.top + 8 : message->collapsedHeight;
        SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, height, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(details, show ? SW_SHOW : SW_HIDE);
        SetDlgItemTextW(dialog, AZL_IDC_MESSAGE_MORE, show ? L"Hide Details..." : L"Show Details...");
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowMessageBox(HWND owner, const std::string& text, const std::string& details) {
  if (details.empty()) {
    MessageBoxW(owner, Widen(text).c_str(), Widen(azl::design::kProgramTitle).c_str(), MB_OK);
    return;
  }
  // The system's message box has no room for details shown on request
  // (its Help button is for help files), so this one is a dialog of ours
  // with the same parts: the text, OK, and "Show Details...".
  DetailedMessage message{Widen(text), Widen(details)};
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(AZL_IDD_MESSAGE), owner, MessageProc,
                  reinterpret_cast<LPARAM>(&message));
}

bool AskYesNoBox(HWND owner, const std::string& text) {
  return MessageBoxW(owner, Widen(text).c_str(), Widen(azl::design::kProgramTitle).c_str(),
                     MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// ---- PasswordDialog ----

PasswordDialog::PasswordDialog(HWND owner) : owner_(owner), asker_(AskWithPasswordDialog) {}

std::optional<std::string> PasswordDialog::Ask(const std::string& path) { return asker_(owner_, path); }

namespace {
struct PasswordRequest {
  std::wstring prompt;
  std::optional<std::string> answer;
};

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const auto* request = reinterpret_cast<PasswordRequest*>(lParam);
      SetWindowTextW(dialog, Widen(azl::design::kProgramTitle).c_str());
      SetDlgItemTextW(dialog, AZL_IDC_PASSWORD_PROMPT, request->prompt.c_str());
      return TRUE;  // the focus goes to the entry, the first tab stop
    }
    case WM_COMMAND: {
      auto* request = reinterpret_cast<PasswordRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (LOWORD(wParam) == IDOK) {
        HWND entry = GetDlgItem(dialog, AZL_IDC_PASSWORD_EDIT);
        std::wstring secret = WindowText(entry);
        request->answer = Narrow(secret);
        // Wipe the copies this code made; the control's own goes with it.
        std::fill(secret.begin(), secret.end(), L'\0');
        SetWindowTextW(entry, L"");
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}
}  // namespace

std::optional<std::string> AskWithPasswordDialog(HWND owner, const std::string& path) {
  PasswordRequest request{Widen("Password of " + path + ":"), std::nullopt};
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(AZL_IDD_PASSWORD), owner,
                  PasswordProc, reinterpret_cast<LPARAM>(&request));
  return request.answer;
}

// ---- WindowHostAdapter ----

void WindowHostAdapter::DoEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The program's end is for the main loop to see.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WindowHostAdapter::Unload() {
  // Posted: the handler that asks is still running on the window's state,
  // which closing the window destroys.
  PostMessageW(window_, WM_CLOSE, 0, 0);
}

}  // namespace azl::win32
