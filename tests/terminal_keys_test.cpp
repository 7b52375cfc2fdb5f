// The real program on a pseudo-terminal that answers as kitty or as xterm:
// the keyboard mode that tells keys apart is asked for, keys in that mode
// reach the field (Ctrl-H, the keypad's own forms), Ctrl-C in that mode's
// form ends the program with 255, also behind a long paste, and the mode
// is put back on every way out: Ctrl-C, the normal end, SIGTERM, SIGHUP.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>

#include <string>

#include "tests/support/pty_harness.h"

namespace {

using namespace pty_harness;

const char QUERIES[] = "\x1b[?u\x1b[>q\x1b[>c\x1b[?4m\x1b[?67$p\x1b[c";

struct MODE {
  const char* NAME;
  const char* ANSWERS;           // to the start-up queries
  const char* ON;                // what sets the mode
  const char* BACK;              // what puts it back
  const char* THREE_CTRL_H_12;   // 3, Ctrl-H, then 1 and 2 from the keypad, in the mode's forms
  const char* CTRL_C;
};

const MODE MODES[] = {
    {"Kitty", "\x1b[?0u\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c", "\x1b[>25u", "\x1b[<u",
     "\x1b[51;;51u\x1b[104;5u\x1b[57400;129;49u\x1b[57401;129;50u", "\x1b[99;5u"},
    // xterm at its own level 1, with BackSpace sending DEL: put back to 1.
    {"Xterm",
     "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[>4;1m\x1b[?67;2$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     "\x1b[>4;2m", "\x1b[>4;1m", "3\x1b[27;5;104~\x1bOq\x1bOr", "\x1b[27;5;99~"},
};

enum class WAY { CTRL_C, NORMAL_END, SIGTERM_SENT, SIGHUP_SENT };

struct CASE {
  MODE M;
  WAY W;
};

void PrintTo(const CASE& C, std::ostream* OS) { *OS << C.M.NAME << int(C.W); }

// Starts the program, answers as the mode's terminal, and leads it to the
// period question.
bool START_IN(RUN& R, const MODE& M) {
  OPTIONS O;
  // Answers are waited for as over a remote login, so that a busy machine
  // does not make them late.
  O.ENV = {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}};
  R = START(O);
  if (R.PID <= 0) return false;
  if (!READ(R, SCREEN_MS, QUERIES)) {
    ADD_FAILURE() << M.NAME << ": not asked what it is";
    return false;
  }
  SEND(R, M.ANSWERS);
  return GO_TO(R, PERIOD);
}

class KeyboardMode : public ::testing::TestWithParam<CASE> {};

TEST_P(KeyboardMode, IsSetReadAndPutBack) {
  const MODE& M = GetParam().M;
  RUN R;
  const bool STARTED = START_IN(R, M);
  if (!STARTED) {
    STOP(R);
    FAIL() << "did not reach the period question";
  }
  const size_t ON_AT = R.OUT.rfind(M.ON);
  EXPECT_NE(ON_AT, std::string::npos) << "the keyboard mode was not asked for";
  SEND(R, M.THREE_CTRL_H_12);
  SETTLE(R, 200);
  EXPECT_EQ(FIELD_TEXT(R, STAGES[PERIOD].TEXT), "12") << ALL_TEXT(R.SHOWN);
  int STATUS = -1;
  switch (GetParam().W) {
    case WAY::CTRL_C:
      SEND(R, M.CTRL_C);
      STATUS = FINISH(R, 10000);
      EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 255) << STATUS;
      break;
    case WAY::NORMAL_END:
      // Back to 1, then through every question to the closing screen.
      SEND(R, "\x7f\r");
      for (int S = RATE; S <= CLOSING; ++S) {
        ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[S].TEXT, SCREEN_MS)) << STAGES[S].NAME << "\n" << ALL_TEXT(R.SHOWN);
        SETTLE(R, 60);
        SEND(R, STAGES[S].KEYS_ON);
      }
      STATUS = FINISH(R, SCREEN_MS);
      EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 0) << STATUS;
      break;
    case WAY::SIGTERM_SENT:
    case WAY::SIGHUP_SENT: {
      const int SIG = GetParam().W == WAY::SIGTERM_SENT ? SIGTERM : SIGHUP;
      kill(R.PID, SIG);
      STATUS = FINISH(R, 10000);
      EXPECT_TRUE(WIFSIGNALED(STATUS) && WTERMSIG(STATUS) == SIG) << STATUS;
      break;
    }
  }
  const size_t BACK_AT = R.OUT.rfind(M.BACK);
  EXPECT_TRUE(BACK_AT != std::string::npos && (ON_AT == std::string::npos || BACK_AT > ON_AT))
      << "the keyboard mode was not put back";
  EXPECT_PUT_BACK(R);
  STOP(R);
}

const CASE CASES[] = {
    {MODES[0], WAY::CTRL_C},       {MODES[0], WAY::NORMAL_END},  {MODES[0], WAY::SIGTERM_SENT},
    {MODES[0], WAY::SIGHUP_SENT},  {MODES[1], WAY::CTRL_C},      {MODES[1], WAY::NORMAL_END},
    {MODES[1], WAY::SIGTERM_SENT}, {MODES[1], WAY::SIGHUP_SENT},
};

std::string CASE_NAME(const ::testing::TestParamInfo<CASE>& I) {
  static const char* const WAYS[] = {"CtrlC", "NormalEnd", "SIGTERM", "SIGHUP"};
  return std::string(I.param.M.NAME) + WAYS[int(I.param.W)];
}

INSTANTIATE_TEST_SUITE_P(WaysOut, KeyboardMode, ::testing::ValuesIn(CASES), CASE_NAME);

// Ctrl-C in a keyboard mode's form, behind a paste of 10,000 letters that
// the rate field refuses with a beep of 50 ms each (over eight minutes'
// worth): it acts at once, as the plain Ctrl-C does.
TEST(KeyboardModeBreak, BehindALongPasteEndsAtOnce) {
  for (const MODE& M : MODES) {
    RUN R;
    if (!START_IN(R, M)) {
      STOP(R);
      FAIL() << "did not reach the period question";
    }
    const std::string BYTES = std::string(10000, 'a') + M.CTRL_C;
    // Written as a terminal writes a paste: as fast as the input queue
    // takes it, reading what the program draws meanwhile.
    const int FLAGS = fcntl(R.MASTER, F_GETFL);
    fcntl(R.MASTER, F_SETFL, FLAGS | O_NONBLOCK);
    size_t TAKEN = 0;
    const uint64_t GIVE_UP = NOW_MS() + 20000;
    while (TAKEN < BYTES.size() && NOW_MS() < GIVE_UP) {
      const ssize_t W = write(R.MASTER, BYTES.data() + TAKEN, BYTES.size() - TAKEN);
      if (W > 0) TAKEN += size_t(W);
      while (DRAIN_ONCE(R, 0)) {}
      if (W <= 0) DRAIN_ONCE(R, 5);
    }
    fcntl(R.MASTER, F_SETFL, FLAGS);
    ASSERT_EQ(TAKEN, BYTES.size()) << M.NAME << ": the terminal stopped taking the paste";
    const int STATUS = FINISH(R, 10000);
    EXPECT_TRUE(STATUS != -1 && WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 255)
        << M.NAME << ": still working through the paste after 10 s";
    EXPECT_NE(R.OUT.rfind(M.BACK), std::string::npos) << M.NAME;
    STOP(R);
  }
}

// A continue sets the session's modes again without saving the terminal's
// own settings a second time: the saves (xterm's keypad and meta modes)
// come once, as the session begins, so the end puts back the user's.
TEST(KeyboardModeContinue, SavesTheTerminalsOwnSettingsOnce) {
  const MODE& M = MODES[1];
  RUN R;
  if (!START_IN(R, M)) {
    STOP(R);
    FAIL() << "did not reach the period question";
  }
  const auto COUNT = [&](const std::string& S) {
    size_t N = 0;
    for (size_t AT = R.OUT.find(S); AT != std::string::npos; AT = R.OUT.find(S, AT + 1)) ++N;
    return N;
  };
  kill(R.PID, SIGCONT);
  SETTLE(R, 250);
  EXPECT_EQ(COUNT(M.ON), 2u) << "the keyboard mode was not set again";
  EXPECT_EQ(COUNT("\x1b[?1035s"), 1u) << "the keypad mode saved again";
  EXPECT_EQ(COUNT("\x1b[?1036;1039s"), 1u) << "the meta modes saved again";
  SEND(R, "\x03");
  const int STATUS = FINISH(R, 10000);
  EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 255) << STATUS;
  EXPECT_PUT_BACK(R);
  STOP(R);
}

}   // namespace
