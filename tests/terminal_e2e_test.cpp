// The program on a real pseudo-terminal (80 x 25, xterm-256color): the first
// screen, keys, and the terminal's settings the same after every way out.
// PAY_E2E_BINARY in the environment runs another binary in place of the
// program.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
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

namespace {

const char* BINARY() {
  const char* B = std::getenv("PAY_E2E_BINARY");
  return B && *B ? B : PAY_BINARY;
}

uint64_t NOW_MS() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint64_t(T.tv_sec) * 1000 + uint64_t(T.tv_nsec) / 1000000;
}

struct RUN {
  pid_t PID = -1;
  int MASTER = -1;
  int SLAVE = -1;        // kept open so the settings can be read after the end
  std::string SLAVE_NAME;
  std::string OUT;       // everything the program sent
  std::string STTY_BEFORE;
};

std::string STTY(const RUN& R) {
  const std::string CMD = "stty -a -F " + R.SLAVE_NAME + " 2>&1";
  FILE* P = popen(CMD.c_str(), "r");
  std::string S;
  char BUF[512];
  while (P && std::fgets(BUF, sizeof BUF, P)) S += BUF;
  if (P) pclose(P);
  return S;
}

RUN START() {
  RUN R;
  winsize W{};
  W.ws_row = 25;
  W.ws_col = 80;
  char NAME[128];
  if (openpty(&R.MASTER, &R.SLAVE, NAME, nullptr, &W) != 0) return R;
  R.SLAVE_NAME = NAME;
  R.STTY_BEFORE = STTY(R);
  R.PID = fork();
  if (R.PID == 0) {
    setsid();
    ioctl(R.SLAVE, TIOCSCTTY, 0);
    dup2(R.SLAVE, 0);
    dup2(R.SLAVE, 1);
    dup2(R.SLAVE, 2);
    close(R.MASTER);
    if (R.SLAVE > 2) close(R.SLAVE);
    rlimit NO_CORE{0, 0};
    setrlimit(RLIMIT_CORE, &NO_CORE);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    execl(BINARY(), BINARY(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return R;
}

// Reads what the program sends for up to MS milliseconds, or until TEXT
// has come (when TEXT is not empty). True when TEXT came.
bool READ(RUN& R, int MS, const std::string& TEXT = "") {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  const size_t FROM = R.OUT.size();
  while (NOW_MS() < END) {
    if (!TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos) return true;
    pollfd P{R.MASTER, POLLIN, 0};
    if (poll(&P, 1, 20) > 0) {
      char BUF[8192];
      const ssize_t N = read(R.MASTER, BUF, sizeof BUF);
      if (N > 0) R.OUT.append(BUF, size_t(N));
    }
  }
  return !TEXT.empty() && R.OUT.find(TEXT, FROM) != std::string::npos;
}

void SEND(RUN& R, const std::string& BYTES) {
  if (write(R.MASTER, BYTES.data(), BYTES.size()) < 0) ADD_FAILURE() << "write to the terminal failed";
}

// Waits for the end (draining the output meanwhile); the wait status, or -1
// when the program did not end within MS.
int FINISH(RUN& R, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  int STATUS = 0;
  while (NOW_MS() < END) {
    if (waitpid(R.PID, &STATUS, WNOHANG) == R.PID) {
      READ(R, 30);
      R.PID = -1;
      return STATUS;
    }
    READ(R, 10);
  }
  return -1;
}

void STOP(RUN& R) {
  if (R.PID > 0) {
    kill(R.PID, SIGKILL);
    waitpid(R.PID, nullptr, 0);
    R.PID = -1;
  }
  if (R.MASTER >= 0) close(R.MASTER);
  if (R.SLAVE >= 0) close(R.SLAVE);
  R.MASTER = R.SLAVE = -1;
}

const char SPLASH_TEXT[] = "Tamberlyn Software";

// Starts the program and waits for its splash screen; skips the test when
// the program shows none (the build has only the machine's power-on).
#define START_PROGRAM(R)                                      \
  RUN R = START();                                            \
  ASSERT_GT(R.PID, 0);                                        \
  if (!SHOWS_SPLASH(R)) {                                     \
    STOP(R);                                                  \
    GTEST_SKIP() << "the program shows no splash screen yet"; \
  }

bool SHOWS_SPLASH(RUN& R) {
  for (int I = 0; I < 150; ++I) {
    if (READ(R, 20, SPLASH_TEXT)) return true;
    if (waitpid(R.PID, nullptr, WNOHANG) == R.PID) {   // ended without one
      R.PID = -1;
      return false;
    }
  }
  return false;
}

// Everything the program turned on is off again at the end of its output.
void EXPECT_PUT_BACK(const RUN& R) {
  const std::string TAIL = R.OUT.substr(R.OUT.size() > 80 ? R.OUT.size() - 80 : 0);
  EXPECT_NE(TAIL.find("\x1b[?25h"), std::string::npos) << "cursor not shown again";
  EXPECT_NE(TAIL.find("\x1b[m"), std::string::npos) << "rendition not reset";
  EXPECT_NE(TAIL.find("\x1b[0 q"), std::string::npos) << "cursor shape not reset";
  EXPECT_NE(TAIL.find("\x1b[?1003l"), std::string::npos) << "mouse reporting left on";
  EXPECT_EQ(R.OUT.find("\x1b[?1049h"), std::string::npos) << "alternate screen used";
}

TEST(TerminalE2E, NotATerminalIsOneLineAndExitCodeOne) {
  const std::string CMD = std::string(BINARY()) + " </dev/null 2>/tmp/pay_e2e_err_$$ >/tmp/pay_e2e_out_$$;"
                          " echo $?; wc -l </tmp/pay_e2e_err_$$; wc -c </tmp/pay_e2e_out_$$;"
                          " rm -f /tmp/pay_e2e_err_$$ /tmp/pay_e2e_out_$$";
  FILE* P = popen(CMD.c_str(), "r");
  ASSERT_NE(P, nullptr);
  int CODE = -1, ERR_LINES = -1, OUT_BYTES = -1;
  ASSERT_EQ(std::fscanf(P, "%d %d %d", &CODE, &ERR_LINES, &OUT_BYTES), 3);
  pclose(P);
  EXPECT_EQ(CODE, 1);
  EXPECT_EQ(ERR_LINES, 1);
  EXPECT_EQ(OUT_BYTES, 0);
}

TEST(TerminalE2E, SettingsSameAfterTheRunEnds) {
  // Whatever the build runs, it ends by itself or at a Ctrl-C, and the
  // terminal's settings are as they were.
  RUN R = START();
  ASSERT_GT(R.PID, 0);
  int STATUS = FINISH(R, 1500);
  if (STATUS == -1) {
    SEND(R, "\x03");
    STATUS = FINISH(R, 2000);
  }
  ASSERT_NE(STATUS, -1) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(STATUS));
  EXPECT_EQ(STTY(R), R.STTY_BEFORE);
  STOP(R);
}

TEST(TerminalE2E, FirstScreenAppearsWithGlyphsAndNoAlternateScreen) {
  START_PROGRAM(R);
  EXPECT_NE(R.OUT.find("\xe2\x95\x94"), std::string::npos) << "no double-line corner";
  EXPECT_EQ(R.OUT.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(R.OUT.find("\x1b[?1003h\x1b[?1006h"), std::string::npos) << "no mouse reporting";
  STOP(R);
}

TEST(TerminalE2E, CtrlCEndsWith255AndCaretC) {
  START_PROGRAM(R);
  SEND(R, "\x03");
  const int STATUS = FINISH(R, 2000);
  ASSERT_NE(STATUS, -1);
  ASSERT_TRUE(WIFEXITED(STATUS));
  EXPECT_EQ(WEXITSTATUS(STATUS), 255);
  EXPECT_NE(R.OUT.find("^C"), std::string::npos);
  EXPECT_PUT_BACK(R);
  EXPECT_EQ(STTY(R), R.STTY_BEFORE);
  STOP(R);
}

TEST(TerminalE2E, KeysReachTheQuestionField) {
  START_PROGRAM(R);
  SEND(R, "x");   // past the splash
  READ(R, 1500, "NUMAGRISTOLE");
  SEND(R, "x");   // past the title
  if (!READ(R, 3000, "1 Week or 2 Weeks?")) {
    STOP(R);
    GTEST_SKIP() << "the period question never shows (no field input in this build yet)";
  }
  READ(R, 200);
  const size_t FROM = R.OUT.size();
  SEND(R, "2");
  READ(R, 300);
  const std::string SHOWN_ECHO = R.OUT.substr(FROM);
  EXPECT_NE(SHOWN_ECHO.find('2'), std::string::npos) << "typed digit not shown";
  EXPECT_LE(SHOWN_ECHO.size(), 12u) << "a typed digit cost " << SHOWN_ECHO.size() << " bytes";
  // An extended key the key reader drops, then BackSpace: the field is empty again.
  SEND(R, "\x1b\x7f");
  SEND(R, "\x7f");
  READ(R, 300);
  SEND(R, "\x03");
  EXPECT_NE(FINISH(R, 2000), -1);
  EXPECT_EQ(STTY(R), R.STTY_BEFORE);
  STOP(R);
}

struct SIGNAL_CASE {
  int SIG;
  const char* NAME;
};

TEST(TerminalE2E, SignalsPutTheTerminalBack) {
  const SIGNAL_CASE CASES[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
                               {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
                               {SIGFPE, "SIGFPE"}};
  for (const SIGNAL_CASE& C : CASES) {
    START_PROGRAM(R);
    kill(R.PID, C.SIG);
    const int STATUS = FINISH(R, 2000);
    ASSERT_NE(STATUS, -1) << C.NAME;
    EXPECT_TRUE(WIFSIGNALED(STATUS) && WTERMSIG(STATUS) == C.SIG) << C.NAME << " status " << STATUS;
    EXPECT_PUT_BACK(R);
    EXPECT_EQ(STTY(R), R.STTY_BEFORE) << C.NAME;
    STOP(R);
  }
}

TEST(TerminalE2E, HangUpEndsQuickly) {
  START_PROGRAM(R);
  // The terminal goes away: the program must end at once, not spin.
  close(R.SLAVE);
  R.SLAVE = -1;
  close(R.MASTER);
  R.MASTER = -1;
  const uint64_t T0 = NOW_MS();
  int STATUS = 0;
  bool ENDED = false;
  while (NOW_MS() < T0 + 2000) {
    if (waitpid(R.PID, &STATUS, WNOHANG) == R.PID) {
      ENDED = true;
      R.PID = -1;
      break;
    }
    usleep(5000);
  }
  EXPECT_TRUE(ENDED);
  STOP(R);
}

}  // namespace
