// Runs the program on a real pseudo-terminal, for the end-to-end and fault
// tests: start with a chosen size and environment, read what it draws, type
// keys, resize, end it, read the terminal's settings afterwards; what it
// sent is fed to libvterm, an independent terminal emulator, which gives the
// screen back cell by cell. PAY_E2E_BINARY in the environment runs another
// binary in place of the program.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/vterm_screen.h"

namespace pty_harness {

inline const char* BINARY() {
  const char* B = std::getenv("PAY_E2E_BINARY");
  return B && *B ? B : PAY_BINARY;
}

inline uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

// What a terminal shows of the program's output: libvterm, through
// tests/vterm_screen.h. Its readers (ROW_TEXT, FIND_ROW, ALL_TEXT, AT,
// GET_CURSOR, UNRECOGNISED ...) are used here as they are.
using vterm_screen::ALL_TEXT;
using vterm_screen::FIND_ROW;
using vterm_screen::ROW_TEXT;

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

inline std::string STTY(const RUN& R) {
  const std::string CMD = "stty -a -F " + R.SLAVE_NAME + " 2>&1";
  FILE* P = popen(CMD.c_str(), "r");
  std::string S;
  char BUF[512];
  while (P && std::fgets(BUF, sizeof BUF, P)) S += BUF;
  if (P) pclose(P);
  return S;
}

inline RUN START(const OPTIONS& O = OPTIONS()) {
  RUN R;
  winsize W{};
  W.ws_row = uint16_t(O.ROWS);
  W.ws_col = uint16_t(O.COLS);
  char NAME[128];
  if (openpty(&R.MASTER, &R.SLAVE, NAME, nullptr, &W) != 0) return R;
  R.SLAVE_NAME = NAME;
  R.SHOWN = vterm_screen::TERMINAL(O.COLS, O.ROWS);
  R.STTY_BEFORE = STTY(R);
  // Typed into the terminal's queue, where the line discipline of the
  // settings found there works on it, before the program takes it.
  if (!O.TYPED_BEFORE.empty() &&
      write(R.MASTER, O.TYPED_BEFORE.data(), O.TYPED_BEFORE.size()) != ssize_t(O.TYPED_BEFORE.size()))
    ADD_FAILURE() << "write to the terminal failed";
  R.PID = fork();
  if (R.PID == 0) {
    setsid();
    ioctl(R.SLAVE, TIOCSCTTY, 0);
    if (O.NONBLOCKING) fcntl(R.SLAVE, F_SETFL, fcntl(R.SLAVE, F_GETFL) | O_NONBLOCK);
    dup2(R.SLAVE, 0);
    dup2(O.STDOUT_FD >= 0 ? O.STDOUT_FD : R.SLAVE, 1);
    dup2(R.SLAVE, 2);
    close(R.MASTER);
    if (R.SLAVE > 2) close(R.SLAVE);
    if (O.STDOUT_FD > 2) close(O.STDOUT_FD);
    rlimit NO_CORE{0, 0};
    setrlimit(RLIMIT_CORE, &NO_CORE);
    if (O.TERM)
      setenv("TERM", O.TERM, 1);
    else
      unsetenv("TERM");
    setenv("LANG", O.LANG, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    for (const char* MULTIPLEXER : {"TMUX", "STY", "COLORTERM"}) unsetenv(MULTIPLEXER);
    for (const auto& [NAME, VALUE] : O.ENV) setenv(NAME.c_str(), VALUE.c_str(), 1);
    for (int SIG : O.IGNORED) signal(SIG, SIG_IGN);
    const char* PROGRAM = O.PROGRAM ? O.PROGRAM : BINARY();
    execl(PROGRAM, PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  return R;
}

// Reads what came, without waiting; false when nothing was there.
inline bool DRAIN_ONCE(RUN& R, int POLL_MS) {
  pollfd P{R.MASTER, POLLIN, 0};
  if (poll(&P, 1, POLL_MS) <= 0) return false;
  char BUF[16384];
  const ssize_t N = read(R.MASTER, BUF, sizeof BUF);
  if (N <= 0) {
    if (POLL_MS > 0) usleep(uint32_t(POLL_MS) * 1000);   // hung up: do not spin
    return false;
  }
  R.OUT.append(BUF, size_t(N));
  vterm_screen::FEED(R.SHOWN, std::string(BUF, size_t(N)));
  return true;
}

// Reads what the program sends for up to MS milliseconds, or until TEXT
// has come in the raw output (when TEXT is not empty). True when TEXT came.
inline bool READ(RUN& R, int MS, const std::string& TEXT = "") {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  const size_t FROM = R.OUT.size();
  while (NOW_MS() < END) {
    if (!TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos) return true;
    DRAIN_ONCE(R, 20);
  }
  return !TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos;
}

// Reads until TEXT shows on the terminal's screen; true when it did within MS.
inline bool UNTIL_SHOWN(RUN& R, const std::string& TEXT, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  for (;;) {
    if (FIND_ROW(R.SHOWN, TEXT) >= 0) return true;
    if (NOW_MS() >= END) return false;
    DRAIN_ONCE(R, 20);
  }
}

// Reads until the program has sent nothing for QUIET_MS (at most MS in all).
inline void SETTLE(RUN& R, int QUIET_MS = 150, int MS = 3000) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  uint64_t LAST = NOW_MS();
  while (NOW_MS() < END && NOW_MS() < LAST + uint64_t(QUIET_MS))
    if (DRAIN_ONCE(R, 10)) LAST = NOW_MS();
}

inline void SEND(RUN& R, const std::string& BYTES) {
  if (write(R.MASTER, BYTES.data(), BYTES.size()) != ssize_t(BYTES.size()))
    ADD_FAILURE() << "write to the terminal failed";
}

// A new terminal size; the kernel tells the program with SIGWINCH. What came
// before is taken at the old size first, as a terminal would.
inline void RESIZE(RUN& R, int COLS, int ROWS) {
  while (DRAIN_ONCE(R, 0)) {}
  winsize W{};
  W.ws_row = uint16_t(ROWS);
  W.ws_col = uint16_t(COLS);
  ioctl(R.MASTER, TIOCSWINSZ, &W);
  vterm_screen::RESIZE(R.SHOWN, COLS, ROWS);
}

// Waits for the end (reading the output meanwhile); the wait status, or -1
// when the program did not end within MS.
inline int FINISH(RUN& R, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  int STATUS = 0;
  while (NOW_MS() < END) {
    if (wait4(R.PID, &STATUS, WNOHANG, &R.USAGE) == R.PID) {
      if (R.MASTER >= 0) READ(R, 30);
      R.PID = -1;
      return STATUS;
    }
    if (R.MASTER >= 0)
      READ(R, 10);
    else
      usleep(2000);
  }
  return -1;
}

inline void STOP(RUN& R) {
  if (R.PID > 0) {
    kill(R.PID, SIGKILL);
    waitpid(R.PID, nullptr, 0);
    R.PID = -1;
  }
  if (R.MASTER >= 0) close(R.MASTER);
  if (R.SLAVE >= 0) close(R.SLAVE);
  R.MASTER = R.SLAVE = -1;
}

// CPU time the process used so far, in milliseconds (from /proc).
inline long CPU_MS(pid_t PID) {
  const std::string PATH = "/proc/" + std::to_string(PID) + "/stat";
  FILE* F = std::fopen(PATH.c_str(), "r");
  if (!F) return -1;
  char BUF[1024];
  const size_t N = std::fread(BUF, 1, sizeof BUF - 1, F);
  std::fclose(F);
  BUF[N] = 0;
  const char* P = std::strrchr(BUF, ')');
  if (!P) return -1;
  long UTIME = 0, STIME = 0;
  // Fields after the name: state, then 11 more before utime and stime.
  if (std::sscanf(P + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &UTIME, &STIME) != 2)
    return -1;
  return (UTIME + STIME) * 1000 / sysconf(_SC_CLK_TCK);
}

inline long CPU_MS(const rusage& U) {
  return long(U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1000 +
         long(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1000;
}

const char SPLASH_TEXT[] = "Tamberlyn Software";

// Whether the splash screen came (also in what was read already).
inline bool SHOWS_SPLASH(RUN& R) {
  for (int I = 0; I < 150; ++I) {
    if (R.OUT.find(SPLASH_TEXT) != std::string::npos || READ(R, 20, SPLASH_TEXT)) return true;
    if (waitpid(R.PID, nullptr, WNOHANG) == R.PID) {   // ended without one
      R.PID = -1;
      return false;
    }
  }
  return false;
}

// The last cursor shape the program set (CSI n SP q), or "".
inline std::string LAST_SHAPE_SET(const std::string& OUT) {
  std::string LAST;
  for (size_t I = OUT.find("\x1b["); I != std::string::npos; I = OUT.find("\x1b[", I + 1)) {
    size_t J = I + 2;
    while (J < OUT.size() && OUT[J] >= '0' && OUT[J] <= '9') ++J;
    if (OUT.compare(J, 2, " q") == 0) LAST = OUT.substr(I, J + 2 - I);
  }
  return LAST;
}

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

inline const STAGE_INFO STAGES[] = {
    {"splash", "Tamberlyn Software", "x", 9900},
    {"title", "For the working stiff", "x", 9900},
    {"period", "1 Week or 2 Weeks?", "1\r", 0},
    {"rate", "Hourly Pay Rate?", "10\r", 0},
    {"hours", "How many hours did you work?", "45\r", 0},
    {"space_pause", "Press Space Bar to Continue", " ", 0},
    {"report", "total earnings", " ", 0},
    {"continue", "Do You wish to Continue??", "n", 0},
    {"closing", "Thank you for checking", "", 10000},   // keys do not shorten it
};

inline void PrintTo(STAGE S, std::ostream* OS) { *OS << STAGES[S].NAME; }

// Leads a started run to STAGE; false (after a failure) when a screen did
// not come.
inline bool GO_TO(RUN& R, STAGE TO) {
  for (int S = SPLASH;; ++S) {
    if (!UNTIL_SHOWN(R, STAGES[S].TEXT, SCREEN_MS)) {
      ADD_FAILURE() << "the " << STAGES[S].NAME << " screen did not come; screen:\n" << ALL_TEXT(R.SHOWN);
      return false;
    }
    if (S == TO) break;
    SETTLE(R, 60);
    SEND(R, STAGES[S].KEYS_ON);
  }
  SETTLE(R, 80);
  return true;
}

// The digits in the field: those on the first row below the question that
// has any (the field's box sits under the question).
inline std::string FIELD_TEXT(RUN& R, const std::string& QUESTION) {
  const int Q = FIND_ROW(R.SHOWN, QUESTION);
  if (Q < 0) return "<no question>";
  for (int ROW = Q + 1; ROW < vterm_screen::HEIGHT(R.SHOWN); ++ROW) {
    const std::string T = ROW_TEXT(R.SHOWN, ROW);
    std::string DIGITS;
    for (char C : T)
      if ((C >= '0' && C <= '9') || C == '.') DIGITS += C;
    if (!DIGITS.empty()) return DIGITS;
  }
  return "";
}

// xterm's Meta and Alt keys as an Esc prefix (modes 1036 and 1039) as the
// terminal is left with them at the end of OUT, from the saves (CSI ? Pm s),
// sets (h), resets (l) and restores (r) in order, xterm keeping one saved
// value a mode: for each of the two, 'U' for the user's own setting (what
// it was before the program), '1' on, '0' off.
inline std::string META_LEFT(const std::string& OUT) {
  char VALUE[2] = {'U', 'U'}, SAVED[2] = {0, 0};
  for (size_t I = OUT.find("\x1b[?"); I != std::string::npos; I = OUT.find("\x1b[?", I + 1)) {
    std::vector<int> MODES;
    size_t J = I + 3;
    int N = 0;
    for (; J < OUT.size() && ((OUT[J] >= '0' && OUT[J] <= '9') || OUT[J] == ';'); ++J) {
      if (OUT[J] == ';') {
        MODES.push_back(N);
        N = 0;
      } else {
        N = N * 10 + (OUT[J] - '0');
      }
    }
    MODES.push_back(N);
    if (J >= OUT.size()) break;
    for (int M : MODES) {
      if (M != 1036 && M != 1039) continue;
      const int K = M == 1036 ? 0 : 1;
      switch (OUT[J]) {
        case 's': SAVED[K] = VALUE[K]; break;
        case 'h': VALUE[K] = '1'; break;
        case 'l': VALUE[K] = '0'; break;
        case 'r':
          if (SAVED[K]) VALUE[K] = SAVED[K];
          break;
        default: break;
      }
    }
  }
  return std::string(VALUE, 2);
}

// Everything the program turned on is off again at the end of its output:
// the cursor shown in the terminal's own shape, the default rendition, no
// mouse reporting, the normal screen, the keys' normal forms, the private
// modes it saved.
inline void EXPECT_PUT_BACK(RUN& R) {
  const vterm_screen::CURSOR C = vterm_screen::GET_CURSOR(R.SHOWN);
  EXPECT_TRUE(C.VISIBLE) << "cursor not shown again";
  EXPECT_TRUE(vterm_screen::PEN_PLAIN(R.SHOWN)) << "rendition not reset";
  // CSI 0 SP q gives the shape back to the terminal's own setting, which
  // libvterm shows as its default, a block; the 0 itself is what says "the
  // terminal's own", so the bytes are looked at too.
  EXPECT_EQ(C.SHAPE, vterm_screen::BLOCK) << "cursor shape not reset";
  EXPECT_EQ(LAST_SHAPE_SET(R.OUT), "\x1b[0 q") << "cursor shape not given back to the terminal";
  EXPECT_EQ(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_NONE) << "mouse reporting left on";
  EXPECT_EQ(R.OUT.find("\x1b[?1049h"), std::string::npos) << "alternate screen used";
  // The cursor keys and the keypad send their normal forms again.
  EXPECT_EQ(vterm_screen::KEY(R.SHOWN, VTERM_KEY_UP), "\x1b[A") << "cursor keys left in application mode";
  EXPECT_EQ(vterm_screen::KEY(R.SHOWN, VTERM_KEY_KP_1), "1") << "keypad left in application mode";
  // Each of xterm's saves of its private modes is restored.
  EXPECT_EQ(vterm_screen::MODE_RESTORES(R.SHOWN), vterm_screen::MODE_SAVES(R.SHOWN));
}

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
