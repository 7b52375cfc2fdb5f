/* The least any program can do for a typed key: the terminal in raw mode,
 * then a byte read and the same byte written back, and nothing else (no
 * screen, no decoding, no buffering). The performance report types the
 * single keys into it beside the program and its peers: its CPU per key and
 * key-to-echo time are the floor the others are set against. Built by
 * CMake (target key_floor) for the report; not part of the program. */
#define _DEFAULT_SOURCE
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios t;
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    if (tcsetattr(0, TCSANOW, &t) != 0) return 1;
  }
  char c;
  while (read(0, &c, 1) == 1)
    if (write(1, &c, 1) != 1) return 1;
  return 0;
}
