// The program's entry: the emulated PC runs on the real terminal, or on
// Windows on the console.
#include "app/pay.h"
#include "console/pc.h"
#ifdef _WIN32
#include "console/windows/windows_console.h"
#else
#include "console/terminal/terminal.h"
#endif

int main() {
#ifdef _WIN32
  if (!windows_console::OPEN()) return 1;
#else
  if (!terminal::OPEN()) return 1;
#endif
  pc::POWER_ON();
  PAY::MAIN();
}
