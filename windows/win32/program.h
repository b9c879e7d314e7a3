// The program: the splash window first, which hands over to the main window;
// the files named on the command line (azledit.exe FILE) open there once the
// splash is gone, as if chosen in its dialog. Closing the main window, the
// last one, ends the program.
#ifndef AZLEDIT_WINDOWS_WIN32_PROGRAM_H_
#define AZLEDIT_WINDOWS_WIN32_PROGRAM_H_

#include <memory>
#include <string>
#include <vector>

#include "windows/win32/splash_window.h"
#include "windows/win32/vetra_window.h"

namespace azl::win32 {

// The command line's arguments after the program's name, as given.
std::vector<std::wstring> CommandLineFiles();

class Program final {
 public:
  // endsProgram: whether the windows post the quit message when they close.
  Program(std::vector<std::wstring> files, bool endsProgram);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Shows the splash; its activation starts the show.
  void Start() { splash_.Show(); }
  // The message loop, until the quit message; returns its exit code.
  int Run();

  SplashWindow& splash() { return splash_; }
  // Null until the splash has handed over.
  VetraWindow* main() { return main_.get(); }

 private:
  void ShowMain();

  // COM on the program's thread: the file dialog and the annotations of
  // accessible names use it.
  bool com_;
  std::vector<std::wstring> files_;
  bool endsProgram_;
  std::unique_ptr<VetraWindow> main_;
  SplashWindow splash_;  // declared last: its hand-over uses the members above
};

}  // namespace azl::win32

#endif  // AZLEDIT_WINDOWS_WIN32_PROGRAM_H_
