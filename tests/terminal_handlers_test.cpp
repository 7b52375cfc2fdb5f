// The program inside a host that has signal handlers of its own in place
// before the terminal is taken, as a program built on the library may:
// each handler is called for its signal, with the terminal put back, and
// when it returns the program goes on with the terminal taken again (a
// resize, a continue, a stop) or ends by the signal (any other). This test
// program is that host too: started with PAY_HANDLER_HOST set, it installs
// the handler asked for and runs the pay program on its terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/pay.h"
#include "console/pc.h"
#include "console/terminal/terminal.h"
#include "tests/support/pty_harness.h"

namespace {

// ---- The host ------------------------------------------------------------------------------

// What the host's handler does once it has written its line: returns, ends
// the process at once, or ends it by the signal's default action.
enum class THEN : char { RETURNS = 'r', EXITS = 'x', RAISES = 'd' };

int LOG_FD = -1;
THEN HANDLER_THEN = THEN::RETURNS;
constexpr int HOST_EXIT = 7;

// Writes "SIG cooked" (the terminal put back: canonical input and echo) or
// "SIG raw" to the log, a line for each call.
void HOST_HANDLER(int SIG) {
  termios T{};
  const bool COOKED = tcgetattr(0, &T) == 0 && (T.c_lflag & ICANON) && (T.c_lflag & ECHO);
  char LINE[32];
  size_t N = 0;
  if (SIG >= 10) LINE[N++] = char('0' + SIG / 10);
  LINE[N++] = char('0' + SIG % 10);
  const char* STATE = COOKED ? " cooked\n" : " raw\n";
  for (const char* P = STATE; *P; ++P) LINE[N++] = *P;
  if (write(LOG_FD, LINE, N) < 0) {}
  if (HANDLER_THEN == THEN::EXITS) _exit(HOST_EXIT);
  if (HANDLER_THEN == THEN::RAISES) {
    signal(SIG, SIG_DFL);
    sigset_t SET;
    sigemptyset(&SET);
    sigaddset(&SET, SIG);
    sigprocmask(SIG_UNBLOCK, &SET, nullptr);
    raise(SIG);
  }
}

// PAY_HANDLER_HOST is "SIG:THEN", THEN one of the letters above; the log
// is the file named by PAY_HANDLER_LOG.
int HOST(const char* WHAT) {
  const int SIG = std::atoi(WHAT);
  const char* COLON = std::strchr(WHAT, ':');
  if (SIG <= 0 || !COLON) return 2;
  HANDLER_THEN = THEN(COLON[1]);
  const char* LOG = std::getenv("PAY_HANDLER_LOG");
  LOG_FD = LOG ? open(LOG, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  struct sigaction A {};
  A.sa_handler = HOST_HANDLER;
  sigemptyset(&A.sa_mask);
  sigaction(SIG, &A, nullptr);
  if (!terminal::OPEN()) return 1;
  pc::POWER_ON();
  PAY::MAIN();
  return 0;
}

// ---- The tests ------------------------------------------------------------------------------

using namespace pty_harness;

constexpr int END_MS = 20000;

std::string SELF() {
  char BUF[4096];
  const ssize_t N = readlink("/proc/self/exe", BUF, sizeof BUF - 1);
  return N > 0 ? std::string(BUF, size_t(N)) : "";
}

std::string READ_LOG(const std::string& PATH) {
  std::string S;
  FILE* F = std::fopen(PATH.c_str(), "r");
  if (!F) return S;
  char BUF[256];
  size_t N;
  while ((N = std::fread(BUF, 1, sizeof BUF, F)) > 0) S.append(BUF, N);
  std::fclose(F);
  return S;
}

// The terminal's settings without its size.
std::string SETTINGS(const std::string& STTY_A) {
  std::string S = STTY_A;
  for (const char* KEY : {"rows ", "columns "}) {
    const size_t AT = S.find(KEY);
    if (AT != std::string::npos) S.erase(AT, S.find(';', AT) + 1 - AT);
  }
  return S;
}

enum class END { BY_SIGNAL, BY_HANDLER_EXIT, GOES_ON };

struct HANDLER_CASE {
  int SIG;
  THEN DOES;
  END WANT;
};

void PrintTo(const HANDLER_CASE& C, std::ostream* OS) {
  *OS << strsignal(C.SIG) << ", the handler " << char(C.DOES);
}

class HandlerFound : public ::testing::TestWithParam<HANDLER_CASE> {};

TEST_P(HandlerFound, IsCalledWithTheTerminalPutBack) {
  const HANDLER_CASE C = GetParam();
  char LOG[] = "/tmp/pay-handler-log-XXXXXX";
  const int FD = mkstemp(LOG);
  ASSERT_GE(FD, 0);
  close(FD);
  const std::string PROGRAM = SELF();
  OPTIONS O;
  O.PROGRAM = PROGRAM.c_str();
  O.ENV = {{"PAY_HANDLER_HOST", std::to_string(C.SIG) + ":" + char(C.DOES)}, {"PAY_HANDLER_LOG", LOG}};
  START_PROGRAM(R, O);
  ASSERT_TRUE(GO_TO(R, RATE));
  kill(R.PID, C.SIG);
  if (C.WANT == END::GOES_ON) {
    SETTLE(R, 300);
    int STATUS = 0;
    ASSERT_EQ(waitpid(R.PID, &STATUS, WNOHANG | WUNTRACED), 0)
        << (WIFSTOPPED(STATUS) ? "stopped" : "ended") << " after the handler returned";
    // Taken again: raw input, mouse reporting, the field taking keys.
    EXPECT_NE(SETTINGS(STTY(R)), SETTINGS(R.STTY_BEFORE)) << "raw input not set again";
    EXPECT_NE(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_NONE) << "mouse reporting not on again";
    SEND(R, "12");
    SETTLE(R, 300);
    EXPECT_EQ(FIELD_TEXT(R, STAGES[RATE].TEXT), "12") << ALL_TEXT(R.SHOWN);
    SEND(R, "\x03");
    const int END_STATUS = FINISH(R, END_MS);
    EXPECT_TRUE(WIFEXITED(END_STATUS) && WEXITSTATUS(END_STATUS) == 255) << "status " << END_STATUS;
  } else {
    const int STATUS = FINISH(R, END_MS);
    ASSERT_NE(STATUS, -1) << "did not end";
    if (C.WANT == END::BY_SIGNAL)
      EXPECT_TRUE(WIFSIGNALED(STATUS) && WTERMSIG(STATUS) == C.SIG) << "status " << STATUS;
    else
      EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == HOST_EXIT) << "status " << STATUS;
  }
  EXPECT_EQ(READ_LOG(LOG), std::to_string(C.SIG) + " cooked\n") << "the handler not called once, put back";
  if (C.WANT == END::GOES_ON) {
    // Put back twice, for the handler and at the end: the modes saved
    // once are the user's at the end, and the rest is off.
    EXPECT_EQ(META_LEFT(R.OUT), "UU");
    EXPECT_TRUE(vterm_screen::GET_CURSOR(R.SHOWN).VISIBLE) << "cursor left hidden";
    EXPECT_EQ(LAST_SHAPE_SET(R.OUT), "\x1b[0 q") << "cursor shape not given back to the terminal";
    EXPECT_EQ(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_NONE) << "mouse reporting left on";
    EXPECT_EQ(vterm_screen::KEY(R.SHOWN, VTERM_KEY_UP), "\x1b[A") << "cursor keys left in application mode";
  } else {
    EXPECT_PUT_BACK(R);
  }
  EXPECT_EQ(SETTINGS(STTY(R)), SETTINGS(R.STTY_BEFORE)) << "terminal settings differ";
  EXPECT_EQ(vterm_screen::UNRECOGNISED(R.SHOWN), 0) << vterm_screen::UNRECOGNISED_TEXT(R.SHOWN);
  STOP(R);
  unlink(LOG);
}

INSTANTIATE_TEST_SUITE_P(Signals, HandlerFound,
                         ::testing::Values(HANDLER_CASE{SIGTERM, THEN::RAISES, END::BY_SIGNAL},
                                           HANDLER_CASE{SIGTERM, THEN::EXITS, END::BY_HANDLER_EXIT},
                                           HANDLER_CASE{SIGTERM, THEN::RETURNS, END::BY_SIGNAL},
                                           HANDLER_CASE{SIGHUP, THEN::RETURNS, END::BY_SIGNAL},
                                           HANDLER_CASE{SIGINT, THEN::RETURNS, END::BY_SIGNAL},
                                           HANDLER_CASE{SIGWINCH, THEN::RETURNS, END::GOES_ON},
                                           HANDLER_CASE{SIGCONT, THEN::RETURNS, END::GOES_ON},
                                           HANDLER_CASE{SIGTSTP, THEN::RETURNS, END::GOES_ON}),
                         [](const ::testing::TestParamInfo<HANDLER_CASE>& I) {
                           const char* NAME = I.param.SIG == SIGTERM    ? "TERM"
                                              : I.param.SIG == SIGHUP   ? "HUP"
                                              : I.param.SIG == SIGINT   ? "INT"
                                              : I.param.SIG == SIGWINCH ? "WINCH"
                                              : I.param.SIG == SIGCONT  ? "CONT"
                                                                        : "TSTP";
                           const char* THEN_NAME = I.param.DOES == THEN::RAISES  ? "Raises"
                                                   : I.param.DOES == THEN::EXITS ? "Exits"
                                                                                 : "Returns";
                           return std::string(NAME) + "_" + THEN_NAME;
                         });

}   // namespace

// The test program's own entry: the host when asked for, else the tests.
int main(int argc, char** argv) {
  if (const char* WHAT = std::getenv("PAY_HANDLER_HOST")) return HOST(WHAT);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
