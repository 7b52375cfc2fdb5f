// The program's entry: the emulated PC runs on the real terminal, or on
// Windows on the console, or in a web page. The command line asks for help
// or the version, answered without a terminal; the program itself takes no
// arguments.
#include <cstdio>
#include <cstring>

#include "app/pay.h"
#include "console/pc.h"
#include "ttt5/version.h"
#ifdef _WIN32
#include "console/windows/windows_console.h"
#elif defined(__EMSCRIPTEN__)
#include "console/web/web_console.h"
#else
#include "console/terminal/terminal.h"
#endif

namespace {

const char USAGE[] = "usage: pay [--help | --version]\n";

const char HELP[] =
    "A full-screen paycheck calculator for an 80x25 text display: it asks\n"
    "whether you are paid every one or two weeks, your hourly rate and your\n"
    "hours, then shows your overtime, your normal wages and your total.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's name and version\n"
    "\n"
    "Keys:\n"
    "  splash, title    any key goes on\n"
    "  number fields    digits, a sign, a point; Left, Right, Home, End,\n"
    "                   BackSpace, Del, Ins, Alt-D (clear), Enter (take),\n"
    "                   Esc (leave as it was); left button takes, right leaves\n"
    "  space-bar pause  the space bar\n"
    "  Continue?        Y or N; Enter takes the Y shown\n"
    "  Ctrl-C           ends the program (exit code 255)\n"
    "\n"
    "It needs a terminal of at least 80x25; see man pay.\n";

// What the command line asks: -1 to run the program, else the exit code,
// the answer given.
int ANSWER(int ARGC, char** ARGV) {
  if (ARGC <= 1) return -1;
  if (ARGC == 2 && std::strcmp(ARGV[1], "--help") == 0) {
    std::fputs(USAGE, stdout);
    std::fputs(HELP, stdout);
    return 0;
  }
  if (ARGC == 2 && std::strcmp(ARGV[1], "--version") == 0) {
    std::printf("pay %s\n", TTT5_VERSION);
    return 0;
  }
  std::fputs(USAGE, stderr);
  return 2;
}

}   // namespace

int main(int ARGC, char** ARGV) {
  const int ANSWERED = ANSWER(ARGC, ARGV);
  if (ANSWERED >= 0) return ANSWERED;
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
