// The example on a real terminal, or on Windows in the console.
#include <ttt5/console/pc.h>
#ifdef _WIN32
#include <ttt5/console/windows/windows_console.h>
#else
#include <ttt5/console/terminal/terminal.h>
#endif
#include "ask_number.h"

int main() {
#ifdef _WIN32
  if (!windows_console::OPEN()) return 1;
#else
  if (!terminal::OPEN()) return 1;
#endif
  pc::POWER_ON();
  ASK_NUMBER::MAIN();
}
