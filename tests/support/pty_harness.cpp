/*
 * Runs a program on a pseudo-terminal and lets tests type to it and look at what it draws. START
 * opens the terminal and forks the program onto it; DRAIN_ONCE then moves output from the master
 * side into R.OUT, the raw bytes, and R.SHOWN, an emulated screen. The waiting functions are built
 * on that step, so the screen advances only while one of them is reading. FINISH collects the exit
 * status, and STOP ends whatever still runs and closes the descriptors. A PID of -1 marks a
 * program already reaped.
 */
#include "tests/support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pty_harness {

// An empty variable counts as unset and falls back to PAY_BINARY.
const char* BINARY() {
  const char* B = std::getenv("PAY_E2E_BINARY");
  return B && *B ? B : PAY_BINARY;
}

// The monotonic clock keeps the deadlines right when the system time is changed during a run.
uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

// Runs in the forked child. setsid must come first, because only a session leader without a
// controlling terminal can take one with TIOCSCTTY.
void TAKE_TERMINAL(int MASTER, int SLAVE, int STDOUT_FD) {
  setsid();
  ioctl(SLAVE, TIOCSCTTY, 0);
  dup2(SLAVE, 0);
  dup2(STDOUT_FD >= 0 ? STDOUT_FD : SLAVE, 1);
  dup2(SLAVE, 2);
  // A master left open in the child would keep the terminal from hanging up when the parent closes
  // its end.
  close(MASTER);
  // A descriptor numbered 0 to 2 is now one of the standard streams and must stay open.
  if (SLAVE > 2) close(SLAVE);
  if (STDOUT_FD > 2) close(STDOUT_FD);
}

// ---- The program on a pseudo-terminal ---------------------------------------------

std::string STTY(const RUN& R) {
  const std::string CMD = "stty -a -F " + R.SLAVE_NAME + " 2>&1";
  FILE* P = popen(CMD.c_str(), "r");
  std::string S;
  char BUF[512];
  while (P && std::fgets(BUF, sizeof BUF, P)) S += BUF;
  if (P) pclose(P);
  return S;
}

RUN START(const OPTIONS& O) {
  RUN R;
  winsize W{};
  W.ws_row = uint16_t(O.ROWS);
  W.ws_col = uint16_t(O.COLS);
  char NAME[128];
  if (openpty(&R.MASTER, &R.SLAVE, NAME, nullptr, &W) != 0) return R;
  R.SLAVE_NAME = NAME;
  R.SHOWN = vterm_screen::TERMINAL(O.COLS, O.ROWS);
  // Taken before the fork, so it holds the settings as the program will find them.
  R.STTY_BEFORE = STTY(R);
  // Typed into the terminal's queue, where the line discipline of the
  // settings found there works on it, before the program takes it.
  if (!O.TYPED_BEFORE.empty() &&
      write(R.MASTER, O.TYPED_BEFORE.data(), O.TYPED_BEFORE.size()) != ssize_t(O.TYPED_BEFORE.size()))
    ADD_FAILURE() << "write to the terminal failed";
  // The parent keeps R.SLAVE open. While it does, the end of the program does not hang up the
  // terminal, and its last output and settings can still be read.
  R.PID = fork();
  if (R.PID == 0) {
    TAKE_TERMINAL(R.MASTER, R.SLAVE, O.STDOUT_FD);
    // The flag belongs to the open terminal, not to descriptor 0, so it also affects the
    // duplicates on 1 and 2 and the parent's R.SLAVE.
    if (O.NONBLOCKING) fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    rlimit NO_CORE{0, 0};
    setrlimit(RLIMIT_CORE, &NO_CORE);
    if (O.TERM)
      setenv("TERM", O.TERM, 1);
    else
      unsetenv("TERM");
    setenv("LANG", O.LANG, 1);
    // LC_ALL and LC_CTYPE take precedence over LANG and would hide the value just set.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    for (const char* MULTIPLEXER : {"TMUX", "STY", "COLORTERM"}) unsetenv(MULTIPLEXER);
    // Applied after the removals, so a test can put one of those variables back.
    for (const auto& [NAME, VALUE] : O.ENV) setenv(NAME.c_str(), VALUE.c_str(), 1);
    // Ignored signals stay ignored across exec, unlike handlers, so the program starts with them
    // in place.
    for (int SIG : O.IGNORED) signal(SIG, SIG_IGN);
    const char* PROGRAM = O.PROGRAM ? O.PROGRAM : BINARY();
    execl(PROGRAM, PROGRAM, static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, which would otherwise run or be written twice.
    _exit(127);
  }
  return R;
}

std::string READ_SOME(int MASTER, int MS) {
  pollfd P{MASTER, POLLIN, 0};
  if (poll(&P, 1, MS) <= 0) return "";
  char BUF[16384];
  const ssize_t N = read(MASTER, BUF, sizeof BUF);
  if (N <= 0) {
    if (MS > 0) usleep(uint32_t(MS) * 1000);   // hung up: do not spin
    return "";
  }
  return std::string(BUF, size_t(N));
}

bool DRAIN_ONCE(RUN& R, int POLL_MS) {
  const std::string CAME = READ_SOME(R.MASTER, POLL_MS);
  if (CAME.empty()) return false;
  R.OUT += CAME;
  vterm_screen::FEED(R.SHOWN, CAME);
  return true;
}

// Looks for TEXT only in output that arrives after the call. With an empty TEXT it reads for the
// full MS and returns false.
bool READ(RUN& R, int MS, const std::string& TEXT) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  const size_t FROM = R.OUT.size();
  while (NOW_MS() < END) {
    if (!TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos) return true;
    DRAIN_ONCE(R, 20);
  }
  // The last read may have brought the text just as the time ran out.
  return !TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos;
}

// Checks the screen before the clock, so text already showing is found even with MS at 0. READ, by
// contrast, ignores what came earlier.
bool UNTIL_SHOWN(RUN& R, const std::string& TEXT, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  for (;;) {
    if (FIND_ROW(R.SHOWN, TEXT) >= 0) return true;
    if (NOW_MS() >= END) return false;
    DRAIN_ONCE(R, 20);
  }
}

// Returns after QUIET_MS without output, or after MS in total if output keeps coming.
void SETTLE(RUN& R, int QUIET_MS, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  uint64_t LAST = NOW_MS();
  while (NOW_MS() < END && NOW_MS() < LAST + uint64_t(QUIET_MS))
    if (DRAIN_ONCE(R, 10)) LAST = NOW_MS();
}

void SEND(RUN& R, const std::string& BYTES) {
  if (write(R.MASTER, BYTES.data(), BYTES.size()) != ssize_t(BYTES.size()))
    ADD_FAILURE() << "write to the terminal failed";
}

void RESIZE(RUN& R, int COLS, int ROWS) {
  // Output already waiting was drawn for the old size, so it is fed to the screen before that
  // changes.
  while (DRAIN_ONCE(R, 0)) {}
  winsize W{};
  W.ws_row = uint16_t(ROWS);
  W.ws_col = uint16_t(COLS);
  ioctl(R.MASTER, TIOCSWINSZ, &W);
  vterm_screen::RESIZE(R.SHOWN, COLS, ROWS);
}

// Keeps reading while it waits, since a program blocked on a full terminal buffer would not get to
// its exit. Returns the raw wait status, or -1 on timeout; PID then stays set so that STOP can
// still kill the program.
int FINISH(RUN& R, int MS) {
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

void STOP(RUN& R) {
  // The guard matters: kill with -1 would signal every process the user may signal. Resetting PID
  // and the descriptors makes a second call do nothing.
  if (R.PID > 0) {
    kill(R.PID, SIGKILL);
    waitpid(R.PID, nullptr, 0);
    R.PID = -1;
  }
  if (R.MASTER >= 0) close(R.MASTER);
  if (R.SLAVE >= 0) close(R.SLAVE);
  R.MASTER = R.SLAVE = -1;
}

long CPU_MS(pid_t PID) {
  const std::string PATH = "/proc/" + std::to_string(PID) + "/stat";
  FILE* F = std::fopen(PATH.c_str(), "r");
  if (!F) return -1;
  char BUF[1024];
  const size_t N = std::fread(BUF, 1, sizeof BUF - 1, F);
  std::fclose(F);
  BUF[N] = 0;
  // The command name stands in parentheses and may contain blanks or parentheses itself, so fields
  // are counted from the last one.
  const char* P = std::strrchr(BUF, ')');
  if (!P) return -1;
  long UTIME = 0, STIME = 0;
  // Fields after the name: state, then 11 more before utime and stime.
  if (std::sscanf(P + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &UTIME, &STIME) != 2)
    return -1;
  // The times are in clock ticks: at 100 ticks a second, 7 + 3 ticks are 100 ms.
  return (UTIME + STIME) * 1000 / sysconf(_SC_CLK_TCK);
}

long CPU_MS(const rusage& U) {
  return long(U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1000 +
         long(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1000;
}

// Tries for about three seconds. The whole of R.OUT is searched as well, because READ would miss
// text that came before it or was split between two calls. If the program has ended, it is reaped
// here and its status dropped.
bool SHOWS_SPLASH(RUN& R) {
  for (int I = 0; I < 150; ++I) {
    if (R.OUT.find(SPLASH_TEXT) != std::string::npos || READ(R, 20, SPLASH_TEXT)) return true;
    if (waitpid(R.PID, nullptr, WNOHANG) == R.PID) {   // ended without one
      R.PID = -1;
      return false;
    }
  }
  return false;
}

bool HAS_REPEAT(const std::string& OUT) {
  for (size_t I = OUT.find("\x1b["); I != std::string::npos; I = OUT.find("\x1b[", I + 1)) {
    size_t J = I + 2;
    while (J < OUT.size() && OUT[J] >= '0' && OUT[J] <= '9') ++J;
    // CSI n b repeats the preceding character n times. At least one digit is required, so
    // "\x1b[5b" counts and "\x1b[b" does not.
    if (J > I + 2 && J < OUT.size() && OUT[J] == 'b') return true;
  }
  return false;
}

// Returns the last complete sequence of the form CSI n SP q, escape included, or an empty string
// if there was none.
std::string LAST_SHAPE_SET(const std::string& OUT) {
  std::string LAST;
  for (size_t I = OUT.find("\x1b["); I != std::string::npos; I = OUT.find("\x1b[", I + 1)) {
    size_t J = I + 2;
    while (J < OUT.size() && OUT[J] >= '0' && OUT[J] <= '9') ++J;
    if (OUT.compare(J, 2, " q") == 0) LAST = OUT.substr(I, J + 2 - I);
  }
  return LAST;
}

// ---- The program's screens, and leading a run to one ---------------------------------

const STAGE_INFO STAGES[CLOSING + 1] = {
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

// GoogleTest picks this up by name, so messages show a stage as "rate" and not as a number.
void PrintTo(STAGE S, std::ostream* OS) { *OS << STAGES[S].NAME; }

// Expects a fresh run, as it walks from the splash screen on, and STAGES must be in the order of
// the STAGE values that index it. The keys of TO itself are not sent, so the run stays on that
// screen.
bool GO_TO(RUN& R, STAGE TO) {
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

// Joins the digits and points of the first row below the question that has any, dropping what
// stands between them: "[ 45 ]" gives "45".
std::string FIELD_TEXT(RUN& R, const std::string& QUESTION) {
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

// Replays the private mode sequences to find how modes 1036 and 1039, in that order, were left:
// '1' set, '0' reset, 'U' untouched. Save, reset and restore of 1036 goes from U to 0 and back to
// U, giving "UU".
std::string META_LEFT(const std::string& OUT) {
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
          // A restore with no earlier save leaves the value as it is.
          if (SAVED[K]) VALUE[K] = SAVED[K];
          break;
        default: break;
      }
    }
  }
  return std::string(VALUE, 2);
}

// Call it once the program's last output has been read, since it judges the screen and bytes
// gathered so far.
void EXPECT_PUT_BACK(RUN& R) {
  const vterm_screen::CURSOR C = vterm_screen::GET_CURSOR(R.SHOWN);
  EXPECT_TRUE(C.VISIBLE) << "cursor not shown again";
  EXPECT_TRUE(vterm_screen::PEN_PLAIN(R.SHOWN)) << "rendition not reset";
  // CSI 0 SP q gives the shape back to the terminal's own setting, which
  // libvterm shows as its default, a block; the 0 itself is what says "the
  // terminal's own", so the bytes are looked at too.
  EXPECT_EQ(C.SHAPE, vterm_screen::BLOCK) << "cursor shape not reset";
  EXPECT_EQ(LAST_SHAPE_SET(R.OUT), "\x1b[0 q") << "cursor shape not given back to the terminal";
  EXPECT_EQ(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_NONE) << "mouse reporting left on";
  // This searches the whole run, so a switch to the alternate screen fails even if it was undone
  // later.
  EXPECT_EQ(R.OUT.find("\x1b[?1049h"), std::string::npos) << "alternate screen used";
  // The cursor keys and the keypad send their normal forms again.
  EXPECT_EQ(vterm_screen::KEY(R.SHOWN, VTERM_KEY_UP), "\x1b[A") << "cursor keys left in application mode";
  EXPECT_EQ(vterm_screen::KEY(R.SHOWN, VTERM_KEY_KP_1), "1") << "keypad left in application mode";
  // Each of xterm's saves of its private modes is restored.
  EXPECT_EQ(vterm_screen::MODE_RESTORES(R.SHOWN), vterm_screen::MODE_SAVES(R.SHOWN));
}

}   // namespace pty_harness
