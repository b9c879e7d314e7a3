// Program start: the splash window, which hands over to the main window and
// opens there the file named on the command line, if any (azledit.exe FILE).
#include "windows/win32/program.h"
#include "windows/win32/win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  azl::win32::Program program(azl::win32::CommandLineFiles(), /*endsProgram=*/true);
  program.Start();
  return program.Run();
}
