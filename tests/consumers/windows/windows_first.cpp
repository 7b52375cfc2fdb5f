// <windows.h> whole (no WIN32_LEAN_AND_MEAN, no NOMINMAX), then the
// library's headers; the program opens the console front end when asked.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include <ttt5/console/console.h>
#include <ttt5/console/pc.h>
#include <ttt5/console/windows/windows_console.h>
#include <ttt5/ui/fastttt5.h>
#include <ttt5/ui/keyttt5.h>
#include <ttt5/ui/readttt5.h>
#include <ttt5/ui/strnttt5.h>
#include <ttt5/ui/ttt5.h>
#include <ttt5/ui/winttt5.h>
#include <ttt5/version.h>

void GREET();
bool HAS_CONSOLE_WINDOW();

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--console") == 0) {
    if (!windows_console::OPEN()) return 1;
    pc::POWER_ON();
    GREET();
  }
  std::printf("library %s, console window %s\n", TTT5::VERSION(), HAS_CONSOLE_WINDOW() ? "yes" : "no");
  return 0;
}
