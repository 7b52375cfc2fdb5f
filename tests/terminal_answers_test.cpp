// The real program on a pseudo-terminal whose terminal answers the
// questions of what it is at once, in pieces, late or never, with keys
// typed before, between and after the answers (the name answer parted
// after its first two bytes among them); and over a slow link that
// delivers each sequence's start and, 60 ms later, its rest; and the
// lone-Esc limit as ESCDELAY sets it. Keys reach the program in the order
// they were typed, and nothing of an answer or a sequence ever shows on the
// screen or in a field.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

namespace {

using namespace pty_harness;

const char QUERIES[] = "\x1b[>q\x1b[>c\x1b[?4m\x1b[?67$p\x1b[c";

// xterm 379's answers, in parts.
const char XTERM_NAME[] = "\x1bP>|XTerm(379)\x1b\\";
const char XTERM_SECONDARY[] = "\x1b[>41;379;0c";
const char XTERM_PRIMARY[] = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

// Bytes sent after a pause.
struct PIECE {
  int PAUSE_MS;
  std::string BYTES;
};

void SEND_PIECES(RUN& R, const std::vector<PIECE>& PIECES) {
  for (const PIECE& P : PIECES) {
    if (P.PAUSE_MS > 0) READ(R, P.PAUSE_MS);
    SEND(R, P.BYTES);
  }
}

// Text of an answer that must never show.
bool SHOWS_AN_ANSWER(RUN& R) {
  const std::string T = ALL_TEXT(R.SHOWN);
  for (const char* BIT : {"XTerm", "379", "41;", "?64", "64;1", "rm(", ">|"})
    if (T.find(BIT) != std::string::npos) return true;
  return false;
}

struct ANSWERING {
  const char* LABEL;
  bool REMOTE;   // a remote login: the answers are waited for up to a second
  std::vector<PIECE>
      AT_START;   // sent once the program asked: keys that lead to the rate question, and answers
  std::vector<PIECE> AT_RATE;   // sent at the rate question
  bool IN_TIME;                 // the answers came in time: xterm's keyboard mode is set
};

void PrintTo(const ANSWERING& A, std::ostream* OS) { *OS << A.LABEL; }

// The keys x, x and 1 Enter pass the splash, the title and the period
// question; 1 and 0 are the rate.
const ANSWERING CASES[] = {
    {"AnsweredAtOnceKeysBeforeAndBetween",
     true,
     {{0, "x"}, {0, XTERM_NAME}, {20, "x"}, {0, XTERM_SECONDARY}, {20, "1\r"}, {0, XTERM_PRIMARY}},
     {{0, "10"}},
     true},
    // clang-format off
    {"AnsweredInPiecesWithPausesInside",
     true,
     {{0, "x"},
      {0, "\x1bP>"}, {60, "|XTe"}, {60, "rm(379)\x1b"}, {60, "\\x"},
      {0, "\x1b["}, {60, ">41;379;0c1"},
      {0, "\r\x1b[?"}, {60, "64;1;2c"}},
     {{0, "1\x1b[?"}, {60, "62c0"}},
     true},
    // clang-format on
    {"AnsweredLateAtTheQuestions",
     false,
     {{0, "x"}, {400, "\x1bP>|X"}, {60, "Term(379)\x1b\\x"}, {0, XTERM_SECONDARY}, {0, "1\r"}},
     {{0, "1\x1b[?64;"}, {60, "1;2c"}, {0, "0"}, {0, "\x1b[>41;"}, {60, "379;0c"}},
     false},
    {"NeverAnswered", false, {{0, "x"}, {0, "x"}, {0, "1\r"}}, {{0, "10"}}, false},
    // The name answer parted right after its first two bytes, as a slow
    // link may: Esc P, and its rest 60 ms later, longer than a lone Esc
    // waits, is still an answer while the answers are awaited.
    // clang-format off
    {"NameAnswerPartedAfterItsFirstTwoBytes",
     true,
     {{0, "x"}, {0, "\x1bP"}, {60, ">|XTerm(379)\x1b\\"},
      {0, XTERM_SECONDARY}, {0, "x1\r"}, {0, XTERM_PRIMARY}},
     {{0, "10"}},
     true},
    // clang-format on
};

class TerminalAnswers : public ::testing::TestWithParam<ANSWERING> {};

TEST_P(TerminalAnswers, KeysArriveInOrderAndNoAnswerShows) {
  const ANSWERING& A = GetParam();
  OPTIONS O;
  // A local terminal's session, even where the tests themselves run over ssh.
  O.ENV = {{"SSH_CONNECTION", ""}, {"SSH_CLIENT", ""}, {"SSH_TTY", ""}};
  if (A.REMOTE) O.ENV.push_back({"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"});
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  ASSERT_TRUE(READ(R, SCREEN_MS, QUERIES)) << "not asked what it is";
  SEND_PIECES(R, A.AT_START);
  ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[RATE].TEXT, SCREEN_MS)) << ALL_TEXT(R.SHOWN);
  SETTLE(R, 100);
  SEND_PIECES(R, A.AT_RATE);
  SETTLE(R, 200);
  EXPECT_EQ(FIELD_TEXT(R, STAGES[RATE].TEXT), "10") << ALL_TEXT(R.SHOWN);
  EXPECT_FALSE(SHOWS_AN_ANSWER(R)) << ALL_TEXT(R.SHOWN);
  SEND(R, "\r");
  EXPECT_TRUE(UNTIL_SHOWN(R, STAGES[HOURS].TEXT, SCREEN_MS)) << ALL_TEXT(R.SHOWN);
  SEND(R, "\x03");
  EXPECT_NE(FINISH(R, 5000), -1) << "did not end";
  EXPECT_EQ(R.OUT.find("\x1b[>4;2m") != std::string::npos, A.IN_TIME);
  EXPECT_FALSE(HAS_REPEAT(R.OUT)) << "a repeat sent";
  STOP(R);
}

INSTANTIATE_TEST_SUITE_P(Timings, TerminalAnswers, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ANSWERING>& I) {
                           return std::string(I.param.LABEL);
                         });

// The first frame goes out with the questions, before any answer: from a
// terminal that has not answered (and is given a second, as over a remote
// login) the splash comes, and the session's modes only once it answers.
// Once they come the answers still set the keyboard mode. And where it
// never answers, the modes go out once its answers are late.
TEST(TerminalQuestions, FirstFrameGoesOutBeforeTheAnswers) {
  const char KITTY_ANSWERS[] = "\x1b[?0u\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c";
  for (const bool ANSWERS : {true, false}) {
    SCOPED_TRACE(ANSWERS ? "answering after the first frame" : "never answering");
    OPTIONS O;
    O.ENV = {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}};
    RUN R = START(O);
    ASSERT_GT(R.PID, 0);
    ASSERT_TRUE(SHOWS_SPLASH(R));
    const size_t SPLASH_AT = R.OUT.find(SPLASH_TEXT);
    EXPECT_LT(R.OUT.find(QUERIES), SPLASH_AT) << "the questions not sent first";
    EXPECT_EQ(R.OUT.find("\x1b[?1000h"), std::string::npos) << "the modes sent before the answers";
    if (ANSWERS) SEND(R, KITTY_ANSWERS);
    EXPECT_TRUE(READ(R, SCREEN_MS, "\x1b[?1000h")) << "the modes not sent";
    EXPECT_EQ(R.OUT.find("\x1b[>25u") != std::string::npos, ANSWERS) << "the answers' keyboard mode";
    STOP(R);
  }
}

// A Ctrl-C typed before the terminal has answered: the program ends, and the
// answers that come after it (late, as over a slow link) are read and
// dropped on the way out, not left for the shell to read as typed.
TEST(TerminalQuestions, AnswersAfterAnEarlyEndAreNotLeftForTheShell) {
  OPTIONS O;
  O.ENV = {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}};
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  ASSERT_TRUE(READ(R, SCREEN_MS, QUERIES)) << "not asked what it is";
  SEND(R, "\x03");
  READ(R, 100);
  SEND(R, std::string(XTERM_NAME) + XTERM_SECONDARY + XTERM_PRIMARY);
  const int STATUS = FINISH(R, SCREEN_MS);
  EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 255) << STATUS;
  int LEFT = -1;
  ASSERT_EQ(ioctl(R.SLAVE, FIONREAD, &LEFT), 0);
  EXPECT_EQ(LEFT, 0) << "answers left in the terminal's input";
  STOP(R);
}

// Where asking makes no sense, nothing is asked: a terminal without a
// description (drawn as plain ANSI) and one that cannot place its cursor
// (refused at once).
TEST(TerminalQueries, NotAskedWhereNoAnswerCouldHelp) {
  for (const bool DRAWN : {true, false}) {
    OPTIONS O;
    O.TERM = DRAWN ? "no-such-terminal" : "dumb";
    RUN R = START(O);
    ASSERT_GT(R.PID, 0);
    if (DRAWN)
      EXPECT_TRUE(SHOWS_SPLASH(R)) << O.TERM;
    else
      EXPECT_NE(FINISH(R, SCREEN_MS), -1) << O.TERM;
    EXPECT_EQ(R.OUT.find(QUERIES), std::string::npos) << O.TERM;
    STOP(R);
  }
}

// What is typed at the rate question, key by key: digits, a terminal's
// answer, a mouse report, function keys, a cursor key and a control
// string.
// clang-format off
const std::vector<std::string> SESSION = {
    "1", XTERM_PRIMARY,
    "2", "\x1b[<35;41;13M",              // a mouse report
    "\x1b[15~",                           // F5
    "3", "\x1bOP",                        // F1
    "\x1b]11;rgb:1111/2222/3333\x07",     // a control string
    "\x1b[D",                             // Left
    "4", XTERM_SECONDARY,
    "5"};
// clang-format on

// The session at the rate question, each key in one write, or over a slow
// link: each sequence's first two bytes (a control string's first three,
// since Esc and its introducer alone are what Alt with that character
// sends) and its rest 60 ms later. The screen it leaves, and the field.
std::string PLAY(bool SLOW, std::string& FIELD) {
  RUN R = START();
  if (R.PID <= 0 || !SHOWS_SPLASH(R) || !GO_TO(R, RATE)) {
    STOP(R);
    ADD_FAILURE() << "the rate question did not come";
    return "";
  }
  for (const std::string& K : SESSION) {
    const bool STRING = K.size() > 1 && (K[1] == ']' || K[1] == 'P');
    const size_t CUT = STRING ? 3 : 2;
    if (SLOW && K[0] == 27 && K.size() > CUT) {
      SEND(R, K.substr(0, CUT));
      READ(R, 60);
      SEND(R, K.substr(CUT));
    } else {
      SEND(R, K);
    }
    READ(R, 30);
  }
  SETTLE(R, 300);
  FIELD = FIELD_TEXT(R, STAGES[RATE].TEXT);
  const std::string SCREEN = ALL_TEXT(R.SHOWN);
  STOP(R);
  return SCREEN;
}

TEST(SlowLink, TypesExactlyWhatAFastLinkDoes) {
  std::string FAST_FIELD, SLOW_FIELD;
  const std::string FAST = PLAY(false, FAST_FIELD);
  const std::string SLOW = PLAY(true, SLOW_FIELD);
  EXPECT_EQ(FAST_FIELD, "1245");   // Left, then 4 over the 3
  EXPECT_EQ(SLOW_FIELD, FAST_FIELD);
  EXPECT_EQ(SLOW, FAST);
}

// Esc, then 3 150 ms later, at the period question after 12: the Esc key
// (which empties the field) and a 3 where the lone-Esc limit is shorter
// than that, a refused Alt-3 where ESCDELAY makes it longer. Bytes of one
// read are never parted, even with no limit at all.
TEST(LoneEsc, EscDelaySetsItsLimit) {
  struct CASE {
    const char* ESCDELAY;   // null: not set
    std::vector<PIECE> KEYS;
    const char* FIELD;
  };
  const CASE CASES[] = {
      {nullptr, {{0, "12\x1b"}, {150, "3"}}, "3"},
      {"500", {{0, "12\x1b"}, {150, "3"}}, "12"},
      {"0",
       {{0,
         "12\x1b"
         "3"}},
       "12"},
  };
  for (const CASE& C : CASES) {
    OPTIONS O;
    if (C.ESCDELAY) O.ENV = {{"ESCDELAY", C.ESCDELAY}};
    START_PROGRAM(R, O);
    ASSERT_TRUE(GO_TO(R, PERIOD));
    SEND_PIECES(R, C.KEYS);
    SETTLE(R, 700);
    EXPECT_EQ(FIELD_TEXT(R, STAGES[PERIOD].TEXT), C.FIELD) << (C.ESCDELAY ? C.ESCDELAY : "ESCDELAY not set");
    STOP(R);
  }
}

}   // namespace
