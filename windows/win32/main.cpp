// Program start: the splash window, which hands over to the main window.
// Closing the main window, the last one, ends the program.
#include <memory>

#include "dbengine/engine.h"
#include "windows/win32/splash_window.h"
#include "windows/win32/vetra_window.h"
#include "windows/win32/win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::unique_ptr<azl::win32::VetraWindow> vetra;
  azl::win32::SplashWindow splash(
      [&vetra] {
        vetra = std::make_unique<azl::win32::VetraWindow>(azl::NewJetEngine(), /*endsProgram=*/true);
        vetra->Show();
      },
      /*endsProgram=*/true);
  splash.Show();
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The keyboard moves between the main window's controls as in a dialog.
    if (vetra && vetra->IsOpen() && IsDialogMessageW(vetra->hwnd(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
