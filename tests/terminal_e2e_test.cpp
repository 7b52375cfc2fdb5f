// The program on a real pseudo-terminal (80 x 25, xterm-256color): the first
// screen, keys, and the terminal's settings the same after every way out.
// PAY_E2E_BINARY in the environment runs another binary in place of the
// program.
#include "tests/support/pty_harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ttt5/version.h"

namespace {

using namespace pty_harness;

TEST(TerminalE2E, NotATerminalIsOneLineAndExitCodeOne) {
  const std::string CMD = std::string(BINARY()) +
                          " </dev/null 2>/tmp/pay_e2e_err_$$ >/tmp/pay_e2e_out_$$;"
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

// The command line, answered without a terminal: help and the version on
// standard output with 0; anything else refused with the usage line on
// standard error and 2.
TEST(TerminalE2E, CommandLineIsAnsweredWithoutATerminal) {
  struct CASE {
    const char* ARGS;
    int CODE;
    const char* OUT;   // a text standard output must hold, or "" for none at all
    bool USAGE_ON_ERR;
  };
  const CASE CASES[] = {
      {"--help", 0, "usage: pay [--help | --version]", false},
      {"--version", 0, "pay " TTT5_VERSION "\n", false},
      {"--colour", 2, "", true},
      {"--help --version", 2, "", true},
      {"-", 2, "", true},
  };
  for (const CASE& C : CASES) {
    const std::string CMD = std::string(BINARY()) + " " + C.ARGS +
                            " </dev/null 2>/tmp/pay_args_err_$$ >/tmp/pay_args_out_$$; echo $?;"
                            " cat /tmp/pay_args_out_$$; echo '--'; cat /tmp/pay_args_err_$$;"
                            " rm -f /tmp/pay_args_err_$$ /tmp/pay_args_out_$$";
    FILE* P = popen(CMD.c_str(), "r");
    ASSERT_NE(P, nullptr);
    std::string ALL;
    char BUF[512];
    size_t N;
    while ((N = std::fread(BUF, 1, sizeof BUF, P)) > 0) ALL.append(BUF, N);
    pclose(P);
    const size_t LINE = ALL.find('\n'), CUT = ALL.find("--\n");
    ASSERT_NE(CUT, std::string::npos) << ALL;
    const std::string OUT = ALL.substr(LINE + 1, CUT - LINE - 1), ERR = ALL.substr(CUT + 3);
    EXPECT_EQ(std::atoi(ALL.c_str()), C.CODE) << C.ARGS;
    if (*C.OUT)
      EXPECT_NE(OUT.find(C.OUT), std::string::npos) << C.ARGS << ": " << OUT;
    else
      EXPECT_EQ(OUT, "") << C.ARGS;
    EXPECT_EQ(ERR, C.USAGE_ON_ERR ? "usage: pay [--help | --version]\n" : "") << C.ARGS;
  }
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
  // Every motion reported, in the SGR form: a left click at row 11,
  // column 21 comes as a press and a release there. The modes go out once
  // the terminal has answered, or when its answers are late.
  READ(R, SCREEN_MS, "\x1b[?1006h");
  EXPECT_EQ(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_MOVE) << "no mouse reporting";
  const std::string CLICK = vterm_screen::CLICK(R.SHOWN, 10, 20);
  EXPECT_NE(CLICK.find("\x1b[<0;21;11M\x1b[<0;21;11m"), std::string::npos) << "not SGR reports: " << CLICK;
  STOP(R);
}

// Keys typed before the program has the terminal, an Enter among them
// (which the line discipline has made a line feed by then), are the keys
// they were: past the splash and title screens, the period typed and
// entered.
TEST(TerminalE2E, KeysTypedBeforeTheStartKeepTheirMeaning) {
  OPTIONS O;
  O.TYPED_BEFORE = "xx1\r";
  START_PROGRAM(R, O);
  EXPECT_TRUE(UNTIL_SHOWN(R, STAGES[RATE].TEXT, SCREEN_MS)) << ALL_TEXT(R.SHOWN);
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
    FAIL() << "the period question never shows";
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

// The address sanitizer's runtime installs handlers of its own for SIGSEGV,
// SIGBUS and SIGFPE before the program starts; the program keeps a handler
// it finds and calls it on, and the runtime's reports a crash and exits
// with 1. For the runs started meanwhile, the runtime (where there is one)
// leaves those signals to the program.
class SANITIZER_LEAVES_SIGNALS {
 public:
  SANITIZER_LEAVES_SIGNALS() {
    const char* OLD = std::getenv("ASAN_OPTIONS");
    HAD = OLD != nullptr;
    if (HAD) KEPT = OLD;
    setenv("ASAN_OPTIONS", (KEPT + ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0").c_str(), 1);
  }
  ~SANITIZER_LEAVES_SIGNALS() {
    if (HAD)
      setenv("ASAN_OPTIONS", KEPT.c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
  }

 private:
  bool HAD = false;
  std::string KEPT;
};

// Every signal whose default action ends the process: the terminal is put
// back, then the process ends by that same signal (the real-time ones
// from both ends of their range, which the C library numbers at run time).
// A signal the system refuses to send (kill's EINVAL: qemu's user-mode
// emulator keeps SIGRTMAX for itself, so no program under it can send or
// be sent it) is named when the rest are done, and the test is then
// reported skipped; any other failure to send fails it.
TEST(TerminalE2E, SignalsPutTheTerminalBack) {
  const SANITIZER_LEAVES_SIGNALS LEAVES;
  const SIGNAL_CASE CASES[] = {
      {SIGTERM, "SIGTERM"},   {SIGHUP, "SIGHUP"},       {SIGQUIT, "SIGQUIT"}, {SIGSEGV, "SIGSEGV"},
      {SIGABRT, "SIGABRT"},   {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},
      {SIGUSR1, "SIGUSR1"},   {SIGUSR2, "SIGUSR2"},     {SIGALRM, "SIGALRM"}, {SIGXCPU, "SIGXCPU"},
      {SIGXFSZ, "SIGXFSZ"},   {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGSYS, "SIGSYS"},
      {SIGTRAP, "SIGTRAP"},   {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},   {SIGSTKFLT, "SIGSTKFLT"},
      {SIGRTMIN, "SIGRTMIN"}, {SIGRTMAX, "SIGRTMAX"}};
  std::string NOT_SENT;
  for (const SIGNAL_CASE& C : CASES) {
    SCOPED_TRACE(C.NAME);
    START_PROGRAM(R);
    if (kill(R.PID, C.SIG) != 0) {
      const int ERROR = errno;
      STOP(R);
      if (ERROR != EINVAL) {
        ADD_FAILURE() << "not sent: " << std::strerror(ERROR);
      } else {
        NOT_SENT += std::string(NOT_SENT.empty() ? "" : ", ") + C.NAME;
      }
      continue;
    }
    const int STATUS = FINISH(R, 20000);
    if (STATUS == -1) {
      STOP(R);
      ADD_FAILURE() << "did not end";
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(STATUS) && WTERMSIG(STATUS) == C.SIG)
        << "status " << STATUS << " (exit " << (WIFEXITED(STATUS) ? WEXITSTATUS(STATUS) : -1) << ", signal "
        << (WIFSIGNALED(STATUS) ? WTERMSIG(STATUS) : 0) << ")";
    EXPECT_PUT_BACK(R);
    EXPECT_EQ(STTY(R), R.STTY_BEFORE);
    STOP(R);
  }
  if (!NOT_SENT.empty()) GTEST_SKIP() << "the system refuses to send " << NOT_SENT;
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

}   // namespace
