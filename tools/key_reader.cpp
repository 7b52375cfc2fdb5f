// Writes each key that the terminal front end puts into the machine's
// keyboard buffer to the file named on its command line, one line each:
// the character and the scan code in decimal ("97/30"), "BREAK" for
// Ctrl-C. For checking what a real terminal's keys arrive as
// (tools/key_check.sh types them there). Runs until a terminating signal,
// which puts the terminal back as the program does.
#include <cstdint>
#include <cstdio>

#include "console/pc.h"
#include "console/terminal/terminal.h"

int main(int ARGC, char** ARGV) {
  if (ARGC != 2) {
    std::fprintf(stderr, "usage: key_reader FILE\n");
    return 2;
  }
  std::FILE* LOG = std::fopen(ARGV[1], "w");
  if (LOG == nullptr) {
    std::perror(ARGV[1]);
    return 1;
  }
  if (!terminal::OPEN()) return 1;
  pc::POWER_ON();
  for (;;) {
    if (!pc::KEY_WAITING()) continue;
    uint8_t CH = 0, SCAN = 0;
    pc::KEY_TAKE(CH, SCAN);
    if (CH == 0 && SCAN == 0 && pc::BREAK_PENDING) {
      pc::BREAK_PENDING = false;
      std::fprintf(LOG, "BREAK\n");
    } else {
      std::fprintf(LOG, "%u/%u\n", CH, SCAN);
    }
    std::fflush(LOG);
  }
}
