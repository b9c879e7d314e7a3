#include "windows/win32/program.h"

#include <objbase.h>
#include <shellapi.h>

#include "dbengine/engine.h"

namespace azl::win32 {

std::vector<std::wstring> CommandLineFiles() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::vector<std::wstring> files(arguments + (count > 0 ? 1 : 0), arguments + count);
  LocalFree(arguments);
  return files;
}

Program::Program(std::vector<std::wstring> files, bool endsProgram)
    : com_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))),
      files_(std::move(files)),
      endsProgram_(endsProgram),
      splash_([this] { ShowMain(); }, endsProgram) {}

Program::~Program() {
  main_.reset();
  if (com_) CoUninitialize();
}

void Program::ShowMain() {
  main_ = std::make_unique<VetraWindow>(azl::NewJetEngine(), endsProgram_);
  main_->Show();
  // Opened once the splash has closed and the events pending then have run.
  if (!files_.empty()) main_->GiveFilesLater(std::move(files_));
}

int Program::Run() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The keyboard moves between the main window's controls as in a dialog.
    if (main_ && main_->IsOpen() && IsDialogMessageW(main_->hwnd(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace azl::win32
