// The program's entry: the emulated PC runs on the real terminal, or on
// Windows on the console, or in a web page.
#include "app/pay.h"
#include "console/pc.h"
#ifdef _WIN32
#include "console/windows/windows_console.h"
#elif defined(__EMSCRIPTEN__)
#include "console/web/web_console.h"
#else
#include "console/terminal/terminal.h"
#endif

int main() {
#ifdef _WIN32
  if (!windows_console::OPEN()) return 1;
#elif defined(__EMSCRIPTEN__)
  web_console::OPEN();
#else
  if (!terminal::OPEN()) return 1;
#endif
  pc::POWER_ON();
  PAY::MAIN();
}
