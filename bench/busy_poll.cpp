// The naive key loop, for comparison only: draws a line, then asks the
// terminal for a key again and again without ever blocking, echoing digits.
// Measured by the same harness as the program, it shows what waiting costs
// when nothing yields. Built by CMake (target busy_poll) for the report; not
// part of the program.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main() {
  termios T{};
  if (tcgetattr(0, &T) == 0) {
    cfmakeraw(&T);
    tcsetattr(0, TCSANOW, &T);
  }
  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
  const char FRAME[] = "\x1b[H\x1b[2J\x1b[12;17HHow often do you get paid?  1 Week or 2 Weeks? \x1b[15;34H";
  if (write(1, FRAME, sizeof FRAME - 1) < 0) return 1;
  for (;;) {
    char C = 0;
    if (read(0, &C, 1) == 1 && C >= '0' && C <= '9' && write(1, &C, 1) < 0) return 1;
  }
}
