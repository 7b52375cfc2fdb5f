// The real program stopped and continued every way a user or a shell does
// it, on a pseudo-terminal that answers as kitty or as xterm: the keyboard
// mode pushed on kitty's stack of flags is pushed once and popped once,
// xterm's saved modes come back as the user had them, and the program
// takes keys again after each continue. Also under a real interactive
// bash: started in the background, then brought to the foreground.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_harness.h"

namespace {

using namespace pty_harness;

const char QUERIES[] = "\x1b[?u\x1b[>q\x1b[>c\x1b[?4m\x1b[?67$p\x1b[c";

// kitty's stack of keyboard flags as a terminal keeps it, through what the
// program sent: pushes (CSI > flags u), pops (CSI < n u) and sets of the
// flags on top (CSI = flags ; mode u).
struct FLAG_STACK {
  int DEEPEST = 0;
  int LEFT = 0;           // entries left on the stack at the end
  int POPPED_EMPTY = 0;   // pops with nothing of the program's on the stack
  int SET_ON_USERS = 0;   // sets with nothing pushed: the user's own flags changed
};

FLAG_STACK KITTY_FLAGS(const std::string& OUT) {
  FLAG_STACK S;
  for (size_t I = OUT.find("\x1b["); I != std::string::npos; I = OUT.find("\x1b[", I + 1)) {
    const char LEADER = I + 2 < OUT.size() ? OUT[I + 2] : 0;
    if (LEADER != '>' && LEADER != '<' && LEADER != '=') continue;
    size_t J = I + 3;
    int FIRST = 0;
    bool GIVEN = false;
    while (J < OUT.size() && OUT[J] >= '0' && OUT[J] <= '9') {
      FIRST = FIRST * 10 + (OUT[J++] - '0');
      GIVEN = true;
    }
    while (J < OUT.size() && (OUT[J] == ';' || (OUT[J] >= '0' && OUT[J] <= '9'))) ++J;
    if (J >= OUT.size() || OUT[J] != 'u') continue;
    if (LEADER == '>') {
      S.DEEPEST = std::max(S.DEEPEST, ++S.LEFT);
    } else if (LEADER == '<') {
      for (int N = GIVEN ? FIRST : 1; N > 0; --N) {
        if (S.LEFT == 0)
          ++S.POPPED_EMPTY;
        else
          --S.LEFT;
      }
    } else if (S.LEFT == 0) {
      ++S.SET_ON_USERS;
    }
  }
  return S;
}

// xterm's modifyOtherKeys level as the terminal is left with it (CSI > 4 ;
// n m, CSI > 4 m its initial one), "" when never set.
std::string MODIFY_KEYS_LEFT(const std::string& OUT) {
  std::string LAST;
  for (size_t I = OUT.find("\x1b[>4"); I != std::string::npos; I = OUT.find("\x1b[>4", I + 1)) {
    size_t J = I + 4;
    while (J < OUT.size() && (OUT[J] == ';' || (OUT[J] >= '0' && OUT[J] <= '9'))) ++J;
    if (J < OUT.size() && OUT[J] == 'm') LAST = OUT.substr(I, J + 1 - I);
  }
  return LAST;
}

struct TERMINAL {
  const char* NAME;
  const char* ANSWERS;
};

const TERMINAL KITTY = {"Kitty", "\x1b[?0u\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c"};
// At its own level 1, which it gets back.
const TERMINAL XTERM = {"Xterm",
                        "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[>4;1m\x1b[?67;2$y"
                        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"};

// Answers the program's questions as T, once they come.
bool ANSWER(RUN& R, const TERMINAL& T) {
  if (!READ(R, SCREEN_MS, QUERIES)) return false;
  SEND(R, T.ANSWERS);
  return true;
}

// Everything the session turned on is off again, each mode given back once.
void EXPECT_MODES_BALANCED(RUN& R, const TERMINAL& T) {
  if (&T == &KITTY) {
    const FLAG_STACK S = KITTY_FLAGS(R.OUT);
    EXPECT_EQ(S.DEEPEST, 1) << "keyboard flags pushed more than once";
    EXPECT_EQ(S.LEFT, 0) << "keyboard flags left on the terminal's stack";
    EXPECT_EQ(S.POPPED_EMPTY, 0) << "the user's own keyboard flags popped";
    EXPECT_EQ(S.SET_ON_USERS, 0) << "the user's own keyboard flags changed";
  } else {
    EXPECT_EQ(MODIFY_KEYS_LEFT(R.OUT), "\x1b[>4;1m") << "modifyOtherKeys not put back";
    EXPECT_EQ(META_LEFT(R.OUT), "UU") << "meta modes not the user's";
    EXPECT_GE(vterm_screen::MODE_RESTORES(R.SHOWN), vterm_screen::MODE_SAVES(R.SHOWN))
        << "a save not restored";
  }
  EXPECT_EQ(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_NONE) << "mouse reporting left on";
  EXPECT_EQ(vterm_screen::KEY(R.SHOWN, VTERM_KEY_UP), "\x1b[A") << "cursor keys left in application mode";
}

// Waits until the process PID is stopped (true) or MS pass.
bool STOPPED(pid_t PID, int MS) {
  for (int I = 0; I < MS / 10; ++I) {
    int STATUS = 0;
    if (waitpid(PID, &STATUS, WNOHANG | WUNTRACED) == PID && WIFSTOPPED(STATUS)) return true;
    usleep(10000);
  }
  return false;
}

enum class WAY { CONTINUE_ALONE, STOP_CONTINUE, CTRL_Z_CONTINUE, TERMINAL_STOP_CONTINUE };

struct CASE {
  const TERMINAL* T;
  WAY W;
  const char* NAME;
};

void PrintTo(const CASE& C, std::ostream* OS) { *OS << C.T->NAME << C.NAME; }

class StopAndContinue : public ::testing::TestWithParam<CASE> {};

TEST_P(StopAndContinue, PushesAndPopsEachModeOnce) {
  const CASE C = GetParam();
  OPTIONS O;
  O.ENV = {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}};   // answers waited for long
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  ASSERT_TRUE(ANSWER(R, *C.T)) << "not asked what it is";
  ASSERT_TRUE(GO_TO(R, PERIOD));
  switch (C.W) {
    case WAY::CONTINUE_ALONE: kill(R.PID, SIGCONT); break;
    case WAY::STOP_CONTINUE:
    case WAY::TERMINAL_STOP_CONTINUE:
      kill(R.PID, C.W == WAY::STOP_CONTINUE ? SIGSTOP : SIGTSTP);
      ASSERT_TRUE(STOPPED(R.PID, SCREEN_MS)) << "not stopped";
      READ(R, 50);
      kill(R.PID, SIGCONT);
      break;
    case WAY::CTRL_Z_CONTINUE:
      SEND(R, "\x1a");   // a key to the program, which stops only for a signal
      SETTLE(R, 100);
      kill(R.PID, SIGCONT);
      break;
  }
  SETTLE(R, 200);
  SEND(R, "12");
  SETTLE(R, 200);
  EXPECT_EQ(FIELD_TEXT(R, STAGES[PERIOD].TEXT), "12") << ALL_TEXT(R.SHOWN);
  SEND(R, "\x03");
  const int STATUS = FINISH(R, SCREEN_MS);
  EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 255) << STATUS;
  EXPECT_MODES_BALANCED(R, *C.T);
  EXPECT_EQ(STTY(R), R.STTY_BEFORE);
  STOP(R);
}

INSTANTIATE_TEST_SUITE_P(Ways, StopAndContinue,
                         ::testing::Values(CASE{&KITTY, WAY::CONTINUE_ALONE, "ContinueAlone"},
                                           CASE{&KITTY, WAY::STOP_CONTINUE, "StopContinue"},
                                           CASE{&KITTY, WAY::CTRL_Z_CONTINUE, "CtrlZContinue"},
                                           CASE{&KITTY, WAY::TERMINAL_STOP_CONTINUE, "TerminalStopContinue"},
                                           CASE{&XTERM, WAY::CONTINUE_ALONE, "ContinueAlone"},
                                           CASE{&XTERM, WAY::STOP_CONTINUE, "StopContinue"},
                                           CASE{&XTERM, WAY::TERMINAL_STOP_CONTINUE, "TerminalStopContinue"}),
                         [](const ::testing::TestParamInfo<CASE>& I) {
                           return std::string(I.param.T->NAME) + I.param.NAME;
                         });

// A job started in the background stops as it takes the terminal; `fg`
// continues it in the foreground.
TEST(JobControl, BackgroundThenForegroundUnderBash) {
  char HOME[] = "/tmp/pay-job-home-XXXXXX";
  ASSERT_NE(mkdtemp(HOME), nullptr);
  OPTIONS O;
  O.PROGRAM = "/bin/bash";
  O.ENV = {{"HOME", HOME}, {"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}};
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  SEND(R, "PS1='ready> '\n");
  ASSERT_TRUE(READ(R, SCREEN_MS, "ready> ")) << R.OUT;
  SEND(R, std::string(BINARY()) + " &\n");
  ASSERT_TRUE(READ(R, SCREEN_MS, "ready> "));
  READ(R, 300);
  EXPECT_EQ(R.OUT.find(QUERIES), std::string::npos) << "asked before it had the terminal";
  SEND(R, "fg\n");
  ASSERT_TRUE(ANSWER(R, KITTY)) << "not asked what it is";
  ASSERT_TRUE(GO_TO(R, PERIOD));
  SEND(R, "12");
  SETTLE(R, 200);
  EXPECT_EQ(FIELD_TEXT(R, STAGES[PERIOD].TEXT), "12") << ALL_TEXT(R.SHOWN);
  SEND(R, "\x03");
  ASSERT_TRUE(READ(R, SCREEN_MS, "ready> ")) << "the shell did not come back";
  SEND(R, "exit\n");
  FINISH(R, SCREEN_MS);
  EXPECT_MODES_BALANCED(R, KITTY);
  STOP(R);
  rmdir(HOME);
}

}   // namespace
