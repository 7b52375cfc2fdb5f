// Writes each key that the terminal front end puts into the machine's
// keyboard buffer to the file named on its command line, one line each:
// the character and the scan code in decimal ("97/30"), "BREAK" for
// Ctrl-C. For checking what a real terminal's keys arrive as
// (tools/key_check.py types them there). Runs until a terminating signal,
// which puts the terminal back as the program does.
//
// With --bytes it writes instead what the terminal sends, one line for each
// read (bytes outside printable ASCII, the space and the backslash as
// \xNN), after asking the terminal what it is and setting the modes the
// program sets there: what a key sends where the program runs, for telling
// the keys a terminal keeps for itself from those whose bytes it shares
// with another key. A terminating signal or the terminal's end puts the
// terminal back.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/sequences/term_input.h"
#include "console/sequences/term_output.h"
#include "console/terminal/term_kinds.h"
#include "console/terminal/terminal.h"

namespace {

void WRITE_ALL(const std::string& S) {
  size_t DONE = 0;
  while (DONE < S.size()) {
    const ssize_t W = write(1, S.data() + DONE, S.size() - DONE);
    if (W <= 0) return;
    DONE += size_t(W);
  }
}

uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

// The terminal's own settings, and what undoes the session's modes, for
// the way out.
termios OWN{};
std::string LEAVE;

void PUT_BACK(int) {
  [[maybe_unused]] const ssize_t W = write(1, LEAVE.data(), LEAVE.size());
  tcsetattr(0, TCSANOW, &OWN);
  _exit(0);
}

// The terminal's bytes as they come, each read on a line of its own, after
// the terminal is asked what it is and given the modes the program would
// give it there, by the same procedures.
[[noreturn]] void LOG_BYTES(std::FILE* LOG) {
  tcgetattr(0, &OWN);
  termios RAW = OWN;
  cfmakeraw(&RAW);
  tcsetattr(0, TCSANOW, &RAW);
  term_output::CAPS CAPS;
  if (!term_kinds::READ_CAPS(CAPS)) std::exit(1);
  term_input::DECODER DECODER;
  term_input::RESET(DECODER, CAPS.UTF8);
  term_kinds::READ_KEYS(DECODER);
  if (term_kinds::WORTH_ASKING()) {
    DECODER.AWAITING_ANSWERS = true;
    WRITE_ALL(term_kinds::QUESTIONS);
    std::vector<term_input::EVENT> TYPED;
    const uint64_t END = NOW_MS() + term_kinds::ANSWER_LIMIT_MS();
    while (!DECODER.HEARD.PRIMARY && NOW_MS() < END) {
      pollfd FD{0, POLLIN, 0};
      if (poll(&FD, 1, int(END - NOW_MS())) <= 0) continue;
      uint8_t BUF[256];
      const ssize_t N = read(0, BUF, sizeof BUF);
      if (N > 0) term_input::FEED(DECODER, BUF, size_t(N), NOW_MS(), TYPED);
    }
  }
  const char* TERM = std::getenv("TERM");
  term_kinds::FIT_TO_HOST(term_kinds::FIND_HOST(TERM ? TERM : "", DECODER.HEARD), CAPS, DECODER);
  LEAVE = term_kinds::LEAVE_BYTES;
  for (const int SIGNAL : {SIGTERM, SIGHUP, SIGINT}) signal(SIGNAL, PUT_BACK);
  WRITE_ALL(term_kinds::START_BYTES);
  std::fprintf(LOG, "READY\n");
  std::fflush(LOG);
  for (;;) {
    pollfd FD{0, POLLIN, 0};
    if (poll(&FD, 1, -1) <= 0) continue;
    uint8_t BUF[256];
    const ssize_t N = read(0, BUF, sizeof BUF);
    if (N == 0) PUT_BACK(0);
    if (N < 0) continue;
    for (ssize_t I = 0; I < N; ++I) {
      if (BUF[I] > 0x20 && BUF[I] < 0x7F && BUF[I] != '\\')
        std::fputc(BUF[I], LOG);
      else
        std::fprintf(LOG, "\\x%02x", BUF[I]);
    }
    std::fputc('\n', LOG);
    std::fflush(LOG);
  }
}

}   // namespace

int main(int ARGC, char** ARGV) {
  const bool BYTES = ARGC == 3 && std::strcmp(ARGV[1], "--bytes") == 0;
  if (ARGC != 2 && !BYTES) {
    std::fprintf(stderr, "usage: key_reader [--bytes] FILE\n");
    return 2;
  }
  std::FILE* LOG = std::fopen(ARGV[ARGC - 1], "w");
  if (LOG == nullptr) {
    std::perror(ARGV[ARGC - 1]);
    return 1;
  }
  if (BYTES) LOG_BYTES(LOG);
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
