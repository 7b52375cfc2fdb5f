// The library's headers, then <windows.h> whole, and both used.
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

#include <windows.h>

void GREET() {
  TTT5::START_UP();
  WINTTT5::MKWIN(20, 8, 60, 14, 15, 1, 1);
  // Row 11 is midway between the window's rows 8 and 14; the 29 characters start at column 40 - 14
  // = 26, within columns 20 to 60.
  FASTTTT5::WRITECENTER(11, 14, 1, "Hello from a Windows consumer");
  KEYTTT5::GETKEY();
  console::HALT(3);
}

// Null means the process has no console window, which main reports as "no".
bool HAS_CONSOLE_WINDOW() { return GetConsoleWindow() != nullptr; }
