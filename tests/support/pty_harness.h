// Runs the program on a real pseudo-terminal, for the end-to-end and fault
// tests: start with a chosen size and environment, read what it draws, type
// keys, resize, end it, read the terminal's settings afterwards; what it
// sent is fed to libvterm, an independent terminal emulator, which gives the
// screen back cell by cell. PAY_E2E_BINARY in the environment runs another
// binary in place of the program.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace pty_harness {

// The program the tests run: PAY_E2E_BINARY, or the one this build made.
const char* BINARY();

// The monotonic clock, in milliseconds.
uint64_t NOW_MS();

// What a terminal shows of the program's output: libvterm, through
// tests/support/vterm_screen.h. Its readers (ROW_TEXT, FIND_ROW, ALL_TEXT,
// AT, GET_CURSOR, UNRECOGNISED ...) are used here as they are.
using vterm_screen::ALL_TEXT;
using vterm_screen::FIND_ROW;
using vterm_screen::ROW_TEXT;

// A new session of its own on the terminal SLAVE, which becomes its
// controlling terminal and its standard input, output (or STDOUT_FD, when
// not -1) and error; MASTER closed. For a child, between fork and exec.
void TAKE_TERMINAL(int MASTER, int SLAVE, int STDOUT_FD = -1);

// ---- The program on a pseudo-terminal ---------------------------------------------

struct OPTIONS {
  int COLS = 80, ROWS = 25;
  const char* TERM = "xterm-256color";   // null: TERM unset
  bool NONBLOCKING = false;              // the terminal's file opened non-blocking
  int STDOUT_FD = -1;                    // standard output on this file in place of the terminal
  const char* LANG = "C.UTF-8";
  std::vector<std::pair<std::string, std::string>> ENV;   // more variables, set as given
  std::vector<int> IGNORED;                               // signals ignored as the program starts, as a shell
                                                          // leaves them for a job it runs in the background
  const char* PROGRAM = nullptr;                          // run in place of BINARY()
  std::string TYPED_BEFORE;                               // typed before the program starts
};

struct RUN {
  pid_t PID = -1;
  int MASTER = -1;
  int SLAVE = -1;   // kept open so the settings can be read after the end
  std::string SLAVE_NAME;
  std::string OUT;   // everything the program sent
  std::string STTY_BEFORE;
  vterm_screen::TERMINAL SHOWN{80, 25};   // what a terminal shows of OUT
  rusage USAGE{};                         // the program's resource use, once it ended
};

// The terminal's settings as stty tells them.
std::string STTY(const RUN& R);

RUN START(const OPTIONS& O = OPTIONS());

// What the program sent to the terminal whose master side is MASTER,
// waiting up to MS for it; "" when nothing came. After a hang-up it first
// sleeps MS, so that a caller's loop does not spin.
std::string READ_SOME(int MASTER, int MS);

// Reads what came, waiting up to POLL_MS; false when nothing was there.
bool DRAIN_ONCE(RUN& R, int POLL_MS);

// Reads what the program sends for up to MS milliseconds, or until TEXT
// has come in the raw output (when TEXT is not empty). True when TEXT came.
bool READ(RUN& R, int MS, const std::string& TEXT = "");

// Reads until TEXT shows on the terminal's screen; true when it did within MS.
bool UNTIL_SHOWN(RUN& R, const std::string& TEXT, int MS);

// Reads until the program has sent nothing for QUIET_MS (at most MS in all).
void SETTLE(RUN& R, int QUIET_MS = 150, int MS = 3000);

void SEND(RUN& R, const std::string& BYTES);

// A new terminal size; the kernel tells the program with SIGWINCH. What came
// before is taken at the old size first, as a terminal would.
void RESIZE(RUN& R, int COLS, int ROWS);

// Waits for the end (reading the output meanwhile); the wait status, or -1
// when the program did not end within MS.
int FINISH(RUN& R, int MS);

void STOP(RUN& R);

// CPU time the process used so far, in milliseconds (from /proc).
long CPU_MS(pid_t PID);
long CPU_MS(const rusage& U);

constexpr char SPLASH_TEXT[] = "Tamberlyn Software";

// Whether the splash screen came (also in what was read already).
bool SHOWS_SPLASH(RUN& R);

// The last cursor shape the program set (CSI n SP q), or "".
std::string LAST_SHAPE_SET(const std::string& OUT);

// Whether OUT holds a repeat (CSI n b), which the program never sends.
bool HAS_REPEAT(const std::string& OUT);

// ---- The program's screens, and leading a run to one ---------------------------------

// How long a screen may take to come: a hang check, far above what any
// step takes, so that a busy machine or the sanitizer build does not trip it.
constexpr int SCREEN_MS = 20000;

// The screens of one run, in order, each with a text that shows only there,
// the keys that lead from it to the next, and how long it stays when no key
// comes (0: until one does).
enum STAGE { SPLASH, TITLE, PERIOD, RATE, HOURS, SPACE_PAUSE, REPORT, CONTINUE, CLOSING };

struct STAGE_INFO {
  const char* NAME;
  const char* TEXT;
  const char* KEYS_ON;
  int STAYS_MS;
};

extern const STAGE_INFO STAGES[CLOSING + 1];

void PrintTo(STAGE S, std::ostream* OS);

// Leads a started run to STAGE; false (after a failure) when a screen did
// not come.
bool GO_TO(RUN& R, STAGE TO);

// The digits in the field: those on the first row below the question that
// has any (the field's box sits under the question).
std::string FIELD_TEXT(RUN& R, const std::string& QUESTION);

// xterm's Meta and Alt keys as an Esc prefix (modes 1036 and 1039) as the
// terminal is left with them at the end of OUT, from the saves (CSI ? Pm s),
// sets (h), resets (l) and restores (r) in order, xterm keeping one saved
// value a mode: for each of the two, 'U' for the user's own setting (what
// it was before the program), '1' on, '0' off.
std::string META_LEFT(const std::string& OUT);

// Everything the program turned on is off again at the end of its output:
// the cursor shown in the terminal's own shape, the default rendition, no
// mouse reporting, the normal screen, the keys' normal forms, the private
// modes it saved.
void EXPECT_PUT_BACK(RUN& R);

}   // namespace pty_harness

// Starts the program and waits for its splash screen; fails the test when
// the program shows none.
#define START_PROGRAM(R, ...)                           \
  pty_harness::RUN R = pty_harness::START(__VA_ARGS__); \
  ASSERT_GT(R.PID, 0);                                  \
  if (!pty_harness::SHOWS_SPLASH(R)) {                  \
    pty_harness::STOP(R);                               \
    FAIL() << "the program shows no splash screen";     \
  }
