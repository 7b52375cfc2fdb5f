// Minimal stand-in until the terminal front end lands: plain text of the page.
#include "console/terminal.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/pc.h"

namespace terminal {

bool OPEN() {
  if (!isatty(0) || !isatty(1)) {
    std::fprintf(stderr, "pay: standard input and output must be a terminal\n");
    return false;
  }
  return true;
}

void POLL(bool) {}

uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

void WAIT(uint32_t MS) { usleep(useconds_t(MS) * 1000); }

void TONE_STARTED() {}

void CLOSE(int CODE) { std::exit(CODE); }

}  // namespace terminal
