// The program on a pseudo-terminal under faults: signals at every kind of
// screen, Ctrl-C typed and interrupts from outside, the terminal hung up
// under it, its output stalled, resize storms, pastes far longer than the
// key buffer (Ctrl-C behind them, the bell for their refused keys) and what
// they leave unread at the end, continues, signals the shell left ignored,
// restores that are long or meet a terminal reading slowly or with its
// output suspended, a terminal too small, no or a dumb terminal description
// or a FIFO in its place, and standard output not a terminal. After each
// the terminal's settings are as they were and its modes are back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_harness.h"

namespace {

using namespace pty_harness;

// Limits of the waits: hang checks, far above what any step takes, so that
// a busy machine or the sanitizer build does not trip them. What a step
// took is printed where it is of interest; measuring it is the benchmarks'
// work.
constexpr int END_MS = 20000;   // for the program to end

// How long to wait for the end after something that ends the program at
// once, done while stage AT shows. On a screen that goes on by itself, well
// within the time it stays (it came only a moment before), so that an end
// at the screen's own end does not pass for one at once.
int ENDS_WITHIN_MS(STAGE AT) { return STAGES[AT].STAYS_MS > 0 ? STAGES[AT].STAYS_MS - 2000 : END_MS; }

// The terminal's settings without its size, which the tests change.
std::string SETTINGS(const std::string& STTY_A) {
  std::string S = STTY_A;
  for (const char* KEY : {"rows ", "columns "}) {
    const size_t AT = S.find(KEY);
    if (AT != std::string::npos) S.erase(AT, S.find(';', AT) + 1 - AT);
  }
  return S;
}

// Everything the program sent is something the terminal understands.
void EXPECT_NOTHING_UNKNOWN(const RUN& R) {
  EXPECT_EQ(vterm_screen::UNRECOGNISED(R.SHOWN), 0) << vterm_screen::UNRECOGNISED_TEXT(R.SHOWN);
}

// A cell in a colour of its own, other than the terminal's default; -1, -1
// when there is none.
std::pair<int, int> COLOURED_CELL(const RUN& R) {
  for (int ROW = 0; ROW < vterm_screen::HEIGHT(R.SHOWN); ++ROW)
    for (int COL = 0; COL < vterm_screen::WIDTH(R.SHOWN); ++COL) {
      const vterm_screen::CELL C = vterm_screen::AT(R.SHOWN, ROW, COL);
      if (C.FG != -1 || C.BG != -1) return {ROW, COL};
    }
  return {-1, -1};
}

// The end of the run: the settings and the modes back.
void EXPECT_RESTORED(RUN& R, const std::string& WHAT) {
  SCOPED_TRACE(WHAT);
  EXPECT_EQ(SETTINGS(STTY(R)), SETTINGS(R.STTY_BEFORE)) << "terminal settings differ";
  EXPECT_TRUE(vterm_screen::GET_CURSOR(R.SHOWN).VISIBLE) << "cursor left hidden";
  EXPECT_TRUE(vterm_screen::PEN_PLAIN(R.SHOWN)) << "rendition left set";
  EXPECT_EQ(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_NONE) << "mouse reporting left on";
  EXPECT_FALSE(vterm_screen::LINE_DRAWING(R.SHOWN)) << "line drawing left on";
  EXPECT_NOTHING_UNKNOWN(R);
}

void EXPECT_SIGNALLED(int STATUS, int SIG) {
  ASSERT_NE(STATUS, -1) << "did not end";
  EXPECT_TRUE(WIFSIGNALED(STATUS) && WTERMSIG(STATUS) == SIG)
      << "status " << STATUS << " (exit " << (WIFEXITED(STATUS) ? WEXITSTATUS(STATUS) : -1) << ")";
}

void EXPECT_EXITED(int STATUS, int CODE) {
  ASSERT_NE(STATUS, -1) << "did not end";
  ASSERT_TRUE(WIFEXITED(STATUS)) << "ended by signal " << (WIFSIGNALED(STATUS) ? WTERMSIG(STATUS) : 0);
  EXPECT_EQ(WEXITSTATUS(STATUS), CODE);
}

// The text of the field under QUESTION once it shows WANT and the program
// has gone quiet; or, if it never does, once the program has sat idle
// (nothing sent, next to no CPU) for two seconds, or after MS.
std::string FIELD_SETTLED(RUN& R, const std::string& QUESTION, const std::string& WANT, int MS) {
  const uint64_t END = NOW_MS() + uint64_t(MS);
  uint64_t SENT_AT = NOW_MS();
  long CPU_THEN = CPU_MS(R.PID);
  while (FIELD_TEXT(R, QUESTION) != WANT) {
    const uint64_t NOW = NOW_MS();
    if (NOW >= END) return FIELD_TEXT(R, QUESTION);
    if (DRAIN_ONCE(R, 20)) {
      SENT_AT = NOW;
      CPU_THEN = CPU_MS(R.PID);
    } else if (NOW >= SENT_AT + 2000) {
      if (CPU_MS(R.PID) - CPU_THEN < 100) return FIELD_TEXT(R, QUESTION);
      SENT_AT = NOW;
      CPU_THEN = CPU_MS(R.PID);
    }
  }
  SETTLE(R);
  return FIELD_TEXT(R, QUESTION);
}

// Ends the run however the test leaves it, a failed assertion included.
struct STOPS {
  RUN& R;
  ~STOPS() { STOP(R); }
};

// ---- Terminating signals at every kind of screen ------------------------------------

struct SIGNAL_AT {
  int SIG;
  STAGE AT;
};

void PrintTo(const SIGNAL_AT& C, std::ostream* OS) { *OS << strsignal(C.SIG) << " at " << STAGES[C.AT].NAME; }

class SignalAtScreen : public ::testing::TestWithParam<SIGNAL_AT> {};

TEST_P(SignalAtScreen, EndsBySignalWithTheTerminalBack) {
  const SIGNAL_AT C = GetParam();
  START_PROGRAM(R);
  if (C.AT == CLOSING) {
    // The continue prompt, then the closing screen in its 10 s wait.
    ASSERT_TRUE(GO_TO(R, CONTINUE));
    SEND(R, "n");
    ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[CLOSING].TEXT, SCREEN_MS));
    SETTLE(R, 80);
  } else {
    ASSERT_TRUE(GO_TO(R, C.AT));
  }
  const vterm_screen::CURSOR SHOWN = vterm_screen::GET_CURSOR(R.SHOWN);
  kill(R.PID, C.SIG);
  const int STATUS = FINISH(R, ENDS_WITHIN_MS(C.AT));
  EXPECT_SIGNALLED(STATUS, C.SIG);
  EXPECT_PUT_BACK(R);
  EXPECT_RESTORED(R, STAGES[C.AT].NAME);
  // A cursor that showed is left where it was, for the shell to go on from.
  if (SHOWN.VISIBLE) {
    const vterm_screen::CURSOR LEFT = vterm_screen::GET_CURSOR(R.SHOWN);
    EXPECT_EQ(LEFT.ROW * 100 + LEFT.COL, SHOWN.ROW * 100 + SHOWN.COL) << "cursor not left where it was";
  }
  STOP(R);
}

std::vector<SIGNAL_AT> ALL_SIGNAL_CASES() {
  std::vector<SIGNAL_AT> V;
  for (int SIG : {SIGTERM, SIGHUP})
    for (STAGE S : {SPLASH, TITLE, PERIOD, SPACE_PAUSE, REPORT, CONTINUE, CLOSING}) V.push_back({SIG, S});
  return V;
}

INSTANTIATE_TEST_SUITE_P(Screens, SignalAtScreen, ::testing::ValuesIn(ALL_SIGNAL_CASES()),
                         [](const ::testing::TestParamInfo<SIGNAL_AT>& I) {
                           return std::string(I.param.SIG == SIGTERM ? "TERM_" : "HUP_") +
                                  STAGES[I.param.AT].NAME;
                         });

// ---- Ctrl-C typed and interrupts from outside ------------------------------------------

struct BREAK_AT {
  bool FROM_OUTSIDE;   // SIGINT sent to the process, else Ctrl-C typed
  STAGE AT;
};

void PrintTo(const BREAK_AT& C, std::ostream* OS) {
  *OS << (C.FROM_OUTSIDE ? "SIGINT" : "Ctrl-C") << " at " << STAGES[C.AT].NAME;
}

class BreakAtScreen : public ::testing::TestWithParam<BREAK_AT> {};

// Both are the machine's Ctrl-Break: "^C" shown, exit code 255.
TEST_P(BreakAtScreen, ShowsCaretCAndEndsWith255) {
  const BREAK_AT C = GetParam();
  START_PROGRAM(R);
  ASSERT_TRUE(GO_TO(R, C.AT));
  if (C.FROM_OUTSIDE)
    kill(R.PID, SIGINT);
  else
    SEND(R, "\x03");
  const int STATUS = FINISH(R, ENDS_WITHIN_MS(C.AT));
  EXPECT_EXITED(STATUS, 255);
  EXPECT_GE(FIND_ROW(R.SHOWN, "^C"), 0) << ALL_TEXT(R.SHOWN);
  EXPECT_PUT_BACK(R);
  EXPECT_RESTORED(R, STAGES[C.AT].NAME);
  STOP(R);
}

std::vector<BREAK_AT> ALL_BREAK_CASES() {
  std::vector<BREAK_AT> V;
  for (bool OUTSIDE : {false, true})
    for (STAGE S : {SPLASH, TITLE, PERIOD, RATE, SPACE_PAUSE, REPORT, CONTINUE}) V.push_back({OUTSIDE, S});
  return V;
}

INSTANTIATE_TEST_SUITE_P(Screens, BreakAtScreen, ::testing::ValuesIn(ALL_BREAK_CASES()),
                         [](const ::testing::TestParamInfo<BREAK_AT>& I) {
                           return std::string(I.param.FROM_OUTSIDE ? "SIGINT_" : "CtrlC_") +
                                  STAGES[I.param.AT].NAME;
                         });

// The closing screen reads no keys and writes nothing through the console,
// so a break waits for its end; a second interrupt from outside does not.
TEST(TerminalFaults, SecondInterruptEndsTheClosingScreenAtOnce) {
  START_PROGRAM(R);
  ASSERT_TRUE(GO_TO(R, CONTINUE));
  SEND(R, "n");
  ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[CLOSING].TEXT, SCREEN_MS));
  kill(R.PID, SIGINT);
  READ(R, 200);
  ASSERT_GT(R.PID, 0);
  EXPECT_EQ(waitpid(R.PID, nullptr, WNOHANG), 0) << "one interrupt cut the closing screen short";
  kill(R.PID, SIGINT);
  const int STATUS = FINISH(R, ENDS_WITHIN_MS(CLOSING));
  EXPECT_SIGNALLED(STATUS, SIGINT);
  EXPECT_PUT_BACK(R);
  EXPECT_RESTORED(R, "closing");
  STOP(R);
}

// ---- The terminal hung up under the program -------------------------------------------

class HangUpAt : public ::testing::TestWithParam<STAGE> {};

TEST_P(HangUpAt, EndsAtOnceWithoutSpinning) {
  START_PROGRAM(R);
  if (GetParam() == CLOSING) {
    ASSERT_TRUE(GO_TO(R, CONTINUE));
    SEND(R, "n");
    ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[CLOSING].TEXT, SCREEN_MS));
  } else {
    ASSERT_TRUE(GO_TO(R, GetParam()));
  }
  const long CPU_BEFORE = CPU_MS(R.PID);
  close(R.SLAVE);
  R.SLAVE = -1;
  close(R.MASTER);
  R.MASTER = -1;
  const uint64_t T0 = NOW_MS();
  const int STATUS = FINISH(R, ENDS_WITHIN_MS(GetParam()));
  const uint64_t TOOK = NOW_MS() - T0;
  const long CPU_AFTER = CPU_MS(R.USAGE) - CPU_BEFORE;
  std::printf("ended %llu ms after the hang-up, with %ld ms CPU\n", static_cast<unsigned long long>(TOOK),
              CPU_AFTER);
  EXPECT_SIGNALLED(STATUS, SIGHUP);
  // Not spun meanwhile: a spinning program uses all of the time it takes.
  EXPECT_LT(CPU_AFTER, 1000 + long(TOOK) / 2) << "CPU used after the hang-up";
  STOP(R);
}

INSTANTIATE_TEST_SUITE_P(Screens, HangUpAt, ::testing::Values(SPLASH, PERIOD, CLOSING),
                         [](const ::testing::TestParamInfo<STAGE>& I) {
                           return std::string(STAGES[I.param].NAME);
                         });

// ---- Output stalled --------------------------------------------------------------------

// The terminal's output queue is full: the program's writes wait.
bool QUEUE_FULL(RUN& R) {
  pollfd P{R.SLAVE, POLLOUT, 0};
  return poll(&P, 1, 0) == 0;
}

// Fills the terminal's output queue, while nothing is read: full redraws,
// one after each resize, until the queue takes no more; then MS more of
// them, with digits typed in between. The resizes come more than a frame
// apart, so that each is drawn on its own (a storm is drawn once it
// settles). Returns the digits typed.
std::string STALL_WHILE_TYPING(RUN& R, int MS) {
  while (DRAIN_ONCE(R, 0)) {}
  std::string TYPED;
  const uint64_t GIVE_UP = NOW_MS() + 30000;
  uint64_t END = 0;
  for (int I = 0; END == 0 || NOW_MS() < END; ++I) {
    winsize W{};
    W.ws_col = uint16_t(80 + I % 2);
    W.ws_row = 25;
    ioctl(R.MASTER, TIOCSWINSZ, &W);
    if (END == 0 && (QUEUE_FULL(R) || NOW_MS() >= GIVE_UP)) END = NOW_MS() + uint64_t(MS);
    if (END != 0 && I % 4 == 0 && TYPED.size() < 10) {
      const char D = char('0' + (TYPED.size() + 1) % 10);
      TYPED += D;
      SEND(R, std::string(1, D));
    }
    usleep(25000);
  }
  return TYPED;
}

class OutputStalled : public ::testing::TestWithParam<bool> {};

// The program blocks in its writes (or, on a non-blocking terminal, waits
// for room) and goes on where it was: every digit in the field, the screen
// whole, and no CPU burnt while it waited.
TEST_P(OutputStalled, NoKeyLostAndTheScreenWhole) {
  OPTIONS O;
  O.NONBLOCKING = GetParam();
  START_PROGRAM(R, O);
  ASSERT_TRUE(GO_TO(R, RATE));
  const long CPU_BEFORE = CPU_MS(R.PID);
  const uint64_t STALL_FROM = NOW_MS();
  const std::string TYPED = STALL_WHILE_TYPING(R, 1500);
  const long CPU_STALLED = CPU_MS(R.PID) - CPU_BEFORE;
  const long STALLED_MS = long(NOW_MS() - STALL_FROM);
  // Resume: the backlog first, then the last size's redraw.
  size_t BEFORE = R.OUT.size();
  const uint64_t T0 = NOW_MS();
  SETTLE(R, 300, SCREEN_MS);
  std::printf("%zu bytes waited in the terminal; %ld ms CPU in %ld ms stalled; %llu ms to catch up\n",
              R.OUT.size() - BEFORE, CPU_STALLED, STALLED_MS, static_cast<unsigned long long>(NOW_MS() - T0));
  EXPECT_GT(R.OUT.size() - BEFORE, 8192u) << "the output never stalled";
  RESIZE(R, 80, 25);
  EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, TYPED, SCREEN_MS), TYPED) << ALL_TEXT(R.SHOWN);
  EXPECT_NOTHING_UNKNOWN(R);
  // A spinning program uses all of the time it waits.
  EXPECT_LT(CPU_STALLED, STALLED_MS / 2) << "spun while the output was stalled";
  // The field still takes keys.
  SEND(R, "\x7f");
  const std::string SHORTER = TYPED.substr(0, TYPED.size() - 1);
  EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, SHORTER, SCREEN_MS), SHORTER);
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "after the stall");
  STOP(R);
}

INSTANTIATE_TEST_SUITE_P(Blocking, OutputStalled, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) {
                           return std::string(I.param ? "NonBlocking" : "Blocking");
                         });

// A terminating signal while the output is stalled: the program still ends
// (the restore gives up on a terminal that takes nothing), and the settings
// come back.
TEST(TerminalFaults, SignalWhileOutputStalledStillEnds) {
  START_PROGRAM(R);
  ASSERT_TRUE(GO_TO(R, RATE));
  STALL_WHILE_TYPING(R, 1200);
  kill(R.PID, SIGTERM);
  int STATUS = 0;
  bool ENDED = false;
  const uint64_t END = NOW_MS() + END_MS;
  while (NOW_MS() < END && !ENDED) {   // nothing read meanwhile
    if (wait4(R.PID, &STATUS, WNOHANG, &R.USAGE) == R.PID)
      ENDED = true;
    else
      usleep(5000);
  }
  EXPECT_TRUE(ENDED) << "hung in the restore while the terminal took nothing";
  if (ENDED) {
    R.PID = -1;
    EXPECT_SIGNALLED(STATUS, SIGTERM);
  }
  SETTLE(R, 200);
  EXPECT_EQ(SETTINGS(STTY(R)), SETTINGS(R.STTY_BEFORE));
  STOP(R);
}

// The terminal hung up while the program waits in a write to it.
TEST(TerminalFaults, HangUpWhileOutputStalledEndsAtOnce) {
  START_PROGRAM(R);
  ASSERT_TRUE(GO_TO(R, RATE));
  STALL_WHILE_TYPING(R, 800);
  close(R.SLAVE);
  R.SLAVE = -1;
  close(R.MASTER);
  R.MASTER = -1;
  const int STATUS = FINISH(R, END_MS);
  EXPECT_SIGNALLED(STATUS, SIGHUP);
  STOP(R);
}

// ---- Resize storms -----------------------------------------------------------------------

TEST(TerminalFaults, ResizeFloodWhileTypingLosesNoKey) {
  START_PROGRAM(R);
  ASSERT_TRUE(GO_TO(R, RATE));
  static const int SIZES[][2] = {{80, 25}, {100, 30}, {81, 25}, {80, 40}, {120, 50}, {90, 26}};
  std::string TYPED;
  for (int I = 0; I < 300; ++I) {
    RESIZE(R, SIZES[I % 6][0], SIZES[I % 6][1]);
    if (I % 30 == 0) {
      const char D = char('1' + I / 30 % 9);
      TYPED += D;
      SEND(R, std::string(1, D));
    }
    DRAIN_ONCE(R, 1);
  }
  RESIZE(R, 80, 25);
  EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, TYPED, SCREEN_MS), TYPED) << ALL_TEXT(R.SHOWN);
  ASSERT_GT(R.PID, 0);
  EXPECT_EQ(waitpid(R.PID, nullptr, WNOHANG), 0) << "the program ended";
  EXPECT_NOTHING_UNKNOWN(R);
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "after the resizes");
  STOP(R);
}

// Every cell as the terminal shows it (glyph and colours), and the cursor.
std::string CELLS(const RUN& R) {
  std::string S;
  for (int ROW = 0; ROW < vterm_screen::HEIGHT(R.SHOWN); ++ROW)
    for (int COL = 0; COL < vterm_screen::WIDTH(R.SHOWN); ++COL) {
      const vterm_screen::CELL C = vterm_screen::AT(R.SHOWN, ROW, COL);
      S += C.GLYPH + "/" + std::to_string(C.FG) + "/" + std::to_string(C.BG) + " ";
    }
  const vterm_screen::CURSOR C = vterm_screen::GET_CURSOR(R.SHOWN);
  return S + "cursor " + std::to_string(C.ROW) + "," + std::to_string(C.COL);
}

// A storm of size changes, as a window being dragged sends them (100, a
// millisecond apart): drawn once it settles, it costs at most a tenth of a
// redraw at the last size for each change, and ends on the screen a single
// change to that size shows.
TEST(TerminalFaults, ResizeStormCostsATenthOfARedrawAChange) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  SEND(R, "12");
  SETTLE(R, 200);
  // One change and back: the second is a whole redraw at 80 x 25.
  RESIZE(R, 81, 26);
  SETTLE(R, 200);
  size_t FROM = R.OUT.size();
  RESIZE(R, 80, 25);
  SETTLE(R, 200);
  const size_t REDRAW = R.OUT.size() - FROM;
  const std::string WANT = CELLS(R);
  ASSERT_GT(REDRAW, 100u) << "no whole redraw: " << REDRAW << " bytes";
  FROM = R.OUT.size();
  const long CPU_BEFORE = CPU_MS(R.PID);
  for (int I = 0; I < 100; ++I) {
    RESIZE(R, I % 2 ? 80 : 81, I % 2 ? 25 : 26);
    usleep(1000);
  }
  SETTLE(R, 300);
  const size_t STORM = R.OUT.size() - FROM;
  std::printf("a redraw %zu bytes; the storm %zu bytes (%.1f redraws), %ld ms CPU\n", REDRAW, STORM,
              double(STORM) / double(REDRAW), CPU_MS(R.PID) - CPU_BEFORE);
  EXPECT_LE(STORM, 10 * REDRAW) << "more than ten redraws for a hundred changes";
  EXPECT_EQ(CELLS(R), WANT) << ALL_TEXT(R.SHOWN);
  EXPECT_NOTHING_UNKNOWN(R);
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "after the storm");
}

// Waiting at a question, the program blocks in its read of the terminal:
// each resize, whenever its signal falls, cuts the read short and is drawn
// with no key typed.
TEST(TerminalFaults, EachResizeAtAQuestionIsDrawnWithoutAKey) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  SETTLE(R, 200);
  for (int I = 0; I < 30; ++I) {
    usleep(useconds_t(I % 4) * 700);
    RESIZE(R, I % 2 ? 80 : 81, I % 2 ? 25 : 26);
    ASSERT_TRUE(DRAIN_ONCE(R, 3000)) << "resize " << I << " was not drawn";
    SETTLE(R, 60);
  }
  EXPECT_NE(FIND_ROW(R.SHOWN, STAGES[RATE].TEXT), -1) << ALL_TEXT(R.SHOWN);
  SEND(R, "7");
  EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, "7", SCREEN_MS), "7");
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "after the resizes");
}

// ---- Long pastes --------------------------------------------------------------------------

// Writes BYTES to the terminal as a terminal writes a paste: in one go, as
// fast as the terminal's input queue takes them, never waiting for the
// program to read, while what the program draws is read meanwhile (so that
// it never blocks on its output). Gives up once the terminal has taken
// nothing for STUCK_MS; returns how many bytes it took.
size_t PASTE(RUN& R, const std::string& BYTES, int STUCK_MS) {
  const int FLAGS = fcntl(R.MASTER, F_GETFL);
  fcntl(R.MASTER, F_SETFL, FLAGS | O_NONBLOCK);
  size_t TAKEN = 0;
  uint64_t LAST = NOW_MS();
  while (TAKEN < BYTES.size()) {
    const ssize_t W = write(R.MASTER, BYTES.data() + TAKEN, BYTES.size() - TAKEN);
    if (W > 0) {
      TAKEN += size_t(W);
      LAST = NOW_MS();
    } else if ((W < 0 && errno != EAGAIN && errno != EINTR) || NOW_MS() >= LAST + uint64_t(STUCK_MS)) {
      break;
    }
    while (DRAIN_ONCE(R, 0)) {}
    if (W <= 0) DRAIN_ONCE(R, 5);   // the queue full: a short wait, reading meanwhile
  }
  fcntl(R.MASTER, F_SETFL, FLAGS);
  return TAKEN;
}

// A paste far longer than the key buffer, repeating GROUP COUNT times and
// then 42: every key reaches the field, in order, however long the program
// takes over them. Each group types a 7 and takes it away again, so a key
// lost leaves a 7 before the 42 (or, a 7 lost, lets the keys after it find
// the field empty, which they leave as it is).
struct PASTE_CASE {
  const char* NAME;
  const char* GROUP;
  int COUNT;
};

void PrintTo(const PASTE_CASE& C, std::ostream* OS) { *OS << C.NAME; }

class LongPaste : public ::testing::TestWithParam<PASTE_CASE> {};

TEST_P(LongPaste, LosesNoKey) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  std::string BYTES;
  for (int I = 0; I < GetParam().COUNT; ++I) BYTES += GetParam().GROUP;
  BYTES += "42";
  const uint64_t T0 = NOW_MS();
  ASSERT_EQ(PASTE(R, BYTES, 60000), BYTES.size()) << "the terminal stopped taking the paste";
  // Four minutes: a hang check, which the sanitizer build also passes on a
  // busy machine (it takes seconds).
  const std::string LEFT = FIELD_SETTLED(R, STAGES[RATE].TEXT, "42", 240000);
  std::printf("%zu bytes pasted, worked through in %llu ms\n", BYTES.size(),
              static_cast<unsigned long long>(NOW_MS() - T0));
  EXPECT_EQ(LEFT, "42") << ALL_TEXT(R.SHOWN);
  // The field still takes keys, and its text as the rate.
  SEND(R, "\r");
  EXPECT_TRUE(UNTIL_SHOWN(R, STAGES[HOURS].TEXT, SCREEN_MS)) << ALL_TEXT(R.SHOWN);
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "after the paste");
}

INSTANTIATE_TEST_SUITE_P(Keys, LongPaste,
                         ::testing::Values(
                             // 100,002 keys of one byte each: 7 and BackSpace.
                             PASTE_CASE{"OneByteKeys", "7\x7f", 50000},
                             // 120,002 keys in 360,002 bytes, more than the program reads ahead,
                             // so that the terminal's queue fills and the paste waits: 7, Home
                             // and Del, the two as sequences of four bytes, cut anywhere by the
                             // reads and by the room in the key buffer.
                             PASTE_CASE{"EscapeSequences", "7\x1b[1~\x1b[3~", 40000},
                             // 324,002 bytes in which each 7 and BackSpace is followed by a
                             // control string (a title, as a hostile program's output could make
                             // a terminal send back): skipped however long it waited to be read.
                             PASTE_CASE{"ControlStrings", "7\x7f\x1b]0;99\x07", 36000}),
                         [](const ::testing::TestParamInfo<PASTE_CASE>& I) {
                           return std::string(I.param.NAME);
                         });

// Ctrl-C typed behind a paste acts at once, not once the paste has been
// worked through: the rate field refuses letters, with a beep of 50 ms
// each, so the 10,000 before it (more than the key buffer holds) would take
// over eight minutes.
TEST(TerminalFaults, CtrlCBehindALongPasteEndsAtOnce) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  const std::string BYTES = std::string(10000, 'a') + "\x03";
  const uint64_t T0 = NOW_MS();
  ASSERT_EQ(PASTE(R, BYTES, 20000), BYTES.size()) << "the terminal stopped taking the paste";
  const int STATUS = FINISH(R, 10000);
  ASSERT_NE(STATUS, -1) << "still working through the paste after 10 s";
  std::printf("ended %llu ms after the paste began\n", static_cast<unsigned long long>(NOW_MS() - T0));
  EXPECT_EXITED(STATUS, 255);
  EXPECT_GE(FIND_ROW(R.SHOWN, "^C"), 0) << ALL_TEXT(R.SHOWN);
  EXPECT_PUT_BACK(R);
  EXPECT_RESTORED(R, "Ctrl-C behind a paste");
}

// Ctrl-C behind a megabyte of keys, far more than any key buffer holds,
// refused letters or keys the field takes (a digit and BackSpace), ends the
// program within a moment of its coming: the program reads ahead for it,
// and the letters' beeps hold nothing up while more keys wait. (Before,
// each letter beeped for 50 ms: ten hours.)
class CtrlCBehindAMegabyte : public ::testing::TestWithParam<const char*> {};

TEST_P(CtrlCBehindAMegabyte, EndsTheProgramAtOnce) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  std::string BYTES;
  while (BYTES.size() < (size_t(1) << 20)) BYTES += GetParam();
  BYTES += "\x03";
  const uint64_t T0 = NOW_MS();
  const size_t TAKEN = PASTE(R, BYTES, 20000);
  const uint64_t PASTED = NOW_MS();
  ASSERT_EQ(TAKEN, BYTES.size()) << "the terminal stopped taking the paste";
  const int STATUS = FINISH(R, 10000);
  ASSERT_NE(STATUS, -1) << "still working through the paste 10 s after it was written";
  std::printf("the paste written in %llu ms; ended %llu ms after its last byte\n",
              static_cast<unsigned long long>(PASTED - T0),
              static_cast<unsigned long long>(NOW_MS() - PASTED));
  EXPECT_EXITED(STATUS, 255);
  EXPECT_GE(FIND_ROW(R.SHOWN, "^C"), 0) << ALL_TEXT(R.SHOWN);
  EXPECT_RESTORED(R, "Ctrl-C behind a megabyte");
}

INSTANTIATE_TEST_SUITE_P(Keys, CtrlCBehindAMegabyte, ::testing::Values("a", "7\x7f"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                           return std::string(I.param[0] == 'a' ? "RefusedLetters" : "TakenKeys");
                         });

// A burst of refused keys (a paste) rings the bell once, and takes no time
// over its beeps; a refused key typed on its own afterwards rings it again.
TEST(TerminalFaults, RefusedKeysOfAPasteRingTheBellOnce) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  const int BEFORE = vterm_screen::BELLS(R.SHOWN);
  const uint64_t T0 = NOW_MS();
  ASSERT_EQ(PASTE(R, std::string(2000, 'a') + "5", 20000), 2001u);
  // Two thousand beeps of 50 ms would take 100 s.
  EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, "5", 60000), "5") << ALL_TEXT(R.SHOWN);
  std::printf("2,001 keys taken in %llu ms\n", static_cast<unsigned long long>(NOW_MS() - T0));
  EXPECT_EQ(vterm_screen::BELLS(R.SHOWN) - BEFORE, 1) << "bells for one burst";
  SEND(R, "a");
  SETTLE(R, 300);
  EXPECT_EQ(vterm_screen::BELLS(R.SHOWN) - BEFORE, 2) << "no bell for a key typed on its own";
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "after the burst");
}

// ---- Input left unread at the end ---------------------------------------------------------

// Bytes waiting unread in the terminal's input queue. Counted in raw mode:
// in canonical mode, which the program gives back at its end, FIONREAD
// counts only whole lines.
int QUEUED(RUN& R) {
  termios T{};
  tcgetattr(R.SLAVE, &T);
  if (T.c_lflag & ICANON) {
    cfmakeraw(&T);
    tcsetattr(R.SLAVE, TCSANOW, &T);
  }
  usleep(100 * 1000);   // what is still on its way into the queue
  int N = -1;
  ioctl(R.SLAVE, FIONREAD, &N);
  return N;
}

enum class WAY_OUT { CTRL_C, SIGTERM_SENT, NORMAL_END };

void PrintTo(WAY_OUT W, std::ostream* OS) {
  *OS << (W == WAY_OUT::CTRL_C ? "Ctrl-C" : W == WAY_OUT::SIGTERM_SENT ? "SIGTERM" : "the normal end");
}

class UnreadInput : public ::testing::TestWithParam<WAY_OUT> {};

// A paste longer than the program reads ahead waits in the terminal's
// queue; whatever way the program then ends, none of it is left there for
// the shell to read as commands.
TEST_P(UnreadInput, IsDiscardedAtTheEnd) {
  const WAY_OUT WAY = GetParam();
  START_PROGRAM(R);
  const STOPS AT_END{R};
  if (WAY == WAY_OUT::NORMAL_END) {
    ASSERT_TRUE(GO_TO(R, CONTINUE));
    SEND(R, "n");
    ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[CLOSING].TEXT, SCREEN_MS));
  } else {
    ASSERT_TRUE(GO_TO(R, RATE));
  }
  // Letters, which the rate field refuses (and the closing screen does not
  // read). At a field the program is stopped while the paste comes, so that
  // all of it waits in the queue when it goes on, as a paste does that comes
  // while the program is busy; the closing screen takes no keys, and reads
  // ahead of them only so far (16 MB), so there a longer paste stays behind.
  if (WAY == WAY_OUT::NORMAL_END) {
    const size_t LONGER = (size_t(16) << 20) + 600000;
    EXPECT_LT(PASTE(R, std::string(LONGER, 'a'), 1000), LONGER) << "the terminal took the whole paste";
  } else {
    kill(R.PID, SIGSTOP);
    int STOPPED = 0;
    ASSERT_EQ(waitpid(R.PID, &STOPPED, WUNTRACED), R.PID);
    ASSERT_TRUE(WIFSTOPPED(STOPPED));
    if (WAY == WAY_OUT::CTRL_C) {
      // Ctrl-C early in the paste, the rest behind it.
      const std::string BYTES = std::string(2000, 'a') + "\x03" + std::string(100000, 'a');
      EXPECT_GT(PASTE(R, BYTES, 300), 2001u + 4096u) << "too little waits behind the Ctrl-C";
    } else {
      EXPECT_LT(PASTE(R, std::string(600000, 'a'), 300), 600000u) << "the terminal took the whole paste";
    }
  }
  EXPECT_GT(QUEUED(R), 0) << "nothing waits in the terminal's queue";
  if (WAY == WAY_OUT::CTRL_C) {
    kill(R.PID, SIGCONT);
    EXPECT_EXITED(FINISH(R, END_MS), 255);
  } else if (WAY == WAY_OUT::SIGTERM_SENT) {
    kill(R.PID, SIGTERM);   // taken as the program goes on
    kill(R.PID, SIGCONT);
    EXPECT_SIGNALLED(FINISH(R, END_MS), SIGTERM);
  } else {
    EXPECT_EXITED(FINISH(R, STAGES[CLOSING].STAYS_MS + END_MS), 0);   // at the closing screen's end
  }
  EXPECT_RESTORED(R, "after the paste");
  EXPECT_EQ(QUEUED(R), 0) << "input left for the shell";
}

INSTANTIATE_TEST_SUITE_P(WaysOut, UnreadInput,
                         ::testing::Values(WAY_OUT::CTRL_C, WAY_OUT::SIGTERM_SENT, WAY_OUT::NORMAL_END),
                         [](const ::testing::TestParamInfo<WAY_OUT>& I) {
                           return std::string(I.param == WAY_OUT::CTRL_C         ? "CtrlC"
                                              : I.param == WAY_OUT::SIGTERM_SENT ? "SIGTERM"
                                                                                 : "NormalEnd");
                         });

// ---- Stop and continue --------------------------------------------------------------------

TEST(TerminalFaults, StopFromOutsideGivesTheTerminalBackUntilContinued) {
  START_PROGRAM(R);
  ASSERT_TRUE(GO_TO(R, RATE));
  SEND(R, "12");
  SETTLE(R);
  kill(R.PID, SIGTSTP);
  int STATUS = 0;
  const uint64_t END = NOW_MS() + END_MS;
  while (NOW_MS() < END && waitpid(R.PID, &STATUS, WUNTRACED | WNOHANG) != R.PID) READ(R, 10);
  if (!WIFSTOPPED(STATUS)) {
    STOP(R);
    FAIL() << "the program did not stop";
  }
  READ(R, 100);
  EXPECT_EQ(STTY(R), R.STTY_BEFORE) << "settings not given back while stopped";
  EXPECT_PUT_BACK(R);
  kill(R.PID, SIGCONT);
  SETTLE(R, 250);
  EXPECT_NE(STTY(R), R.STTY_BEFORE) << "raw input not set again";
  SEND(R, "3");
  EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, "123", SCREEN_MS), "123") << ALL_TEXT(R.SHOWN);
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "after the stop");
  STOP(R);
}

// Waits until the program has stopped; false when it did not within MS.
bool STOPPED_WITHIN(RUN& R, int MS) {
  int STATUS = 0;
  const uint64_t END = NOW_MS() + uint64_t(MS);
  while (NOW_MS() < END)
    if (waitpid(R.PID, &STATUS, WUNTRACED | WNOHANG) == R.PID)
      return WIFSTOPPED(STATUS);
    else
      READ(R, 10);
  return false;
}

class ContinuedSession : public ::testing::TestWithParam<bool> {};

// A continue, after a stop or with none before it (anyone may send one),
// takes the terminal again with the session's modes, and the end still
// leaves the user's own: their setting was saved once, at the start.
TEST_P(ContinuedSession, EndsWithTheUsersOwnMetaModes) {
  const bool STOPPED_FIRST = GetParam();
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  ASSERT_EQ(META_LEFT(R.OUT), "11") << "the session's modes were never set";
  if (STOPPED_FIRST) {
    kill(R.PID, SIGTSTP);
    ASSERT_TRUE(STOPPED_WITHIN(R, END_MS)) << "the program did not stop";
  }
  kill(R.PID, SIGCONT);
  SETTLE(R, 250);
  EXPECT_EQ(META_LEFT(R.OUT), "11") << "the session's modes not set again";
  SEND(R, "12");
  EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, "12", SCREEN_MS), "12") << ALL_TEXT(R.SHOWN);
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_EQ(META_LEFT(R.OUT), "UU");
  EXPECT_RESTORED(R, "after the continue");
}

INSTANTIATE_TEST_SUITE_P(Signals, ContinuedSession, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) {
                           return std::string(I.param ? "AfterAStop" : "WithoutAStop");
                         });

// ---- Signals as the shell left them --------------------------------------------------------

// Signals ignored when the program starts (a job a shell runs in the
// background, `trap '' INT`) stay ignored, each: the program goes on, not
// stopped, and takes keys. Ctrl-C typed still ends it, read as a key.
TEST(TerminalFaults, SignalsIgnoredAtTheStartStayIgnored) {
  OPTIONS O;
  O.IGNORED = {SIGINT, SIGTSTP, SIGTERM, SIGHUP, SIGQUIT};
  START_PROGRAM(R, O);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  std::string TYPED;
  for (int SIG : O.IGNORED) {
    SCOPED_TRACE(strsignal(SIG));
    kill(R.PID, SIG);
    READ(R, 300);
    int STATUS = 0;
    ASSERT_EQ(waitpid(R.PID, &STATUS, WNOHANG | WUNTRACED), 0)
        << (WIFSTOPPED(STATUS) ? "stopped" : "ended") << " by the signal";
    TYPED += char('1' + TYPED.size());
    SEND(R, TYPED.substr(TYPED.size() - 1));
    EXPECT_EQ(FIELD_SETTLED(R, STAGES[RATE].TEXT, TYPED, SCREEN_MS), TYPED) << ALL_TEXT(R.SHOWN);
  }
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_GE(FIND_ROW(R.SHOWN, "^C"), 0) << ALL_TEXT(R.SHOWN);
  EXPECT_RESTORED(R, "signals ignored");
}

// ---- A restore that always finishes -----------------------------------------------------------

// A directory of terminal descriptions made for a test, removed with it.
struct DESCRIPTIONS {
  std::string DIR;
  DESCRIPTIONS() {
    char T[] = "/tmp/pay-terminfo-XXXXXX";
    if (mkdtemp(T)) DIR = T;
  }
  ~DESCRIPTIONS() {
    if (!DIR.empty()) std::system(("rm -rf '" + DIR + "'").c_str());
  }
  // Compiles SOURCE (terminfo source) into the directory; true when it did.
  bool ADD(const std::string& SOURCE) {
    const std::string PATH = DIR + "/src";
    FILE* F = std::fopen(PATH.c_str(), "w");
    if (!F) return false;
    std::fputs(SOURCE.c_str(), F);
    std::fclose(F);
    return std::system(("tic -o '" + DIR + "' '" + PATH + "' 2>/dev/null").c_str()) == 0;
  }
};

// A description whose keypad reset is far longer than usual (657 bytes):
// all of it goes out on the way out, with everything after it.
TEST(TerminalFaults, LongKeypadResetGoesOutWhole) {
  DESCRIPTIONS D;
  std::string RMKX;
  for (int I = 0; I < 131; ++I) RMKX += "\\E[?1l";
  RMKX += "\\E>";
  ASSERT_TRUE(D.ADD("xterm-longkeys|xterm-256color with a long keypad reset,\n\trmkx=" + RMKX +
                    ", use=xterm-256color,\n"));
  OPTIONS O;
  O.TERM = "xterm-longkeys";
  O.ENV = {{"TERMINFO", D.DIR}};
  START_PROGRAM(R, O);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  kill(R.PID, SIGTERM);
  EXPECT_SIGNALLED(FINISH(R, END_MS), SIGTERM);
  std::string WHOLE;
  for (int I = 0; I < 131; ++I) WHOLE += "\x1b[?1l";
  WHOLE += "\x1b>";
  EXPECT_NE(R.OUT.find(WHOLE), std::string::npos) << "the keypad reset was cut";
  EXPECT_PUT_BACK(R);
  EXPECT_RESTORED(R, "a long keypad reset");
}

// A terminal that reads a byte every 10 ms, behind a queue full of display
// output when a terminating signal comes: the program ends soon all the
// same, and the restore reaches the terminal whole.
TEST(TerminalFaults, SignalWhileTheTerminalReadsSlowlyStillPutsItBack) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, RATE));
  STALL_WHILE_TYPING(R, 1200);
  kill(R.PID, SIGTERM);
  const uint64_t T0 = NOW_MS();
  int STATUS = -1;
  while (NOW_MS() < T0 + END_MS) {
    int S = 0;
    if (wait4(R.PID, &S, WNOHANG, &R.USAGE) == R.PID) {
      STATUS = S;
      R.PID = -1;
      break;
    }
    char C;
    if (read(R.MASTER, &C, 1) == 1) {
      R.OUT += C;
      vterm_screen::FEED(R.SHOWN, std::string(1, C));
    }
    usleep(10000);
  }
  std::printf("ended %llu ms after the signal\n", static_cast<unsigned long long>(NOW_MS() - T0));
  EXPECT_SIGNALLED(STATUS, SIGTERM);
  SETTLE(R, 300);
  EXPECT_PUT_BACK(R);
  EXPECT_EQ(SETTINGS(STTY(R)), SETTINGS(R.STTY_BEFORE));
  EXPECT_EQ(vterm_screen::MOUSE_MODE(R.SHOWN), vterm_screen::MOUSE_NONE) << "mouse reporting left on";
}

// Output suspended (as by Ctrl-S on a terminal that honours it) while the
// program makes its last write, at the closing screen's end: a terminating
// signal then still puts the terminal back, once output goes on again.
TEST(TerminalFaults, SignalDuringTheLastWriteWithOutputSuspendedPutsItBack) {
  START_PROGRAM(R);
  const STOPS AT_END{R};
  ASSERT_TRUE(GO_TO(R, CONTINUE));
  SEND(R, "n");
  ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[CLOSING].TEXT, SCREEN_MS));
  const uint64_t SHOWN_AT = NOW_MS();
  SETTLE(R, 80);
  ASSERT_EQ(tcflow(R.SLAVE, TCOOFF), 0);
  // Past the closing screen's own time: the program waits in its last write.
  READ(R, int(SHOWN_AT + STAGES[CLOSING].STAYS_MS + 1000 - NOW_MS()));
  ASSERT_EQ(waitpid(R.PID, nullptr, WNOHANG), 0) << "ended with its output suspended";
  kill(R.PID, SIGTERM);
  READ(R, 500);
  ASSERT_EQ(tcflow(R.SLAVE, TCOON), 0);
  EXPECT_SIGNALLED(FINISH(R, END_MS), SIGTERM);
  EXPECT_PUT_BACK(R);
  EXPECT_RESTORED(R, "output suspended");
}

// ---- A terminal too small -----------------------------------------------------------------

TEST(TerminalFaults, TooSmallTerminalShowsOneWholeLineThenTheDisplay) {
  OPTIONS O;
  O.COLS = 40;
  O.ROWS = 10;
  const uint64_t STARTED = NOW_MS();
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  SETTLE(R, 300);
  // One line, whole within 40 columns, and nothing else on the screen.
  const int ROW = FIND_ROW(R.SHOWN, "80");
  ASSERT_GE(ROW, 0) << "no notice:\n" << ALL_TEXT(R.SHOWN);
  const std::string LINE = ROW_TEXT(R.SHOWN, ROW);
  EXPECT_NE(LINE.find("80 x 25"), std::string::npos) << LINE;
  EXPECT_NE(LINE.find("40 x 10"), std::string::npos) << LINE;
  EXPECT_NE(LINE.find_last_not_of(' '), std::string::npos);
  EXPECT_EQ(LINE[LINE.find_last_not_of(' ')], '.') << "cut short: " << LINE;
  for (int OTHER = 0; OTHER < vterm_screen::HEIGHT(R.SHOWN); ++OTHER)
    if (OTHER != ROW) {
      EXPECT_EQ(ROW_TEXT(R.SHOWN, OTHER), std::string(40, ' ')) << "row " << OTHER;
    }
  EXPECT_NOTHING_UNKNOWN(R);
  // A key typed meanwhile waits for the display: the splash stays.
  SEND(R, "x");
  SETTLE(R, 300);
  // Large enough again: the display, and then the key that waited, which
  // takes the splash on before its own time is up.
  RESIZE(R, 80, 25);
  EXPECT_TRUE(UNTIL_SHOWN(R, STAGES[SPLASH].TEXT, SCREEN_MS)) << ALL_TEXT(R.SHOWN);
  EXPECT_EQ(FIND_ROW(R.SHOWN, "needs"), -1) << "the notice stayed";
  const int SPLASH_LEFT_MS = STAGES[SPLASH].STAYS_MS - int(NOW_MS() - STARTED);
  EXPECT_TRUE(UNTIL_SHOWN(R, STAGES[TITLE].TEXT, SPLASH_LEFT_MS)) << "the key that waited was lost:\n"
                                                                  << ALL_TEXT(R.SHOWN);
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "too small");
  STOP(R);
}

// ---- Terminal descriptions ----------------------------------------------------------------

// No description: plain ANSI, drawn as a monochrome display without colour.
TEST(TerminalFaults, NoTermRunsInMonochrome) {
  OPTIONS O;
  O.TERM = nullptr;
  START_PROGRAM(R, O);
  // Every screen on the way, as it shows once drawn: no cell in a colour.
  for (int S = SPLASH; S <= RATE; ++S) {
    ASSERT_TRUE(UNTIL_SHOWN(R, STAGES[S].TEXT, SCREEN_MS)) << STAGES[S].NAME << ":\n" << ALL_TEXT(R.SHOWN);
    SETTLE(R, 80);
    const auto [ROW, COL] = COLOURED_CELL(R);
    EXPECT_EQ(ROW, -1) << "colour sent to a terminal of unknown kind: the " << STAGES[S].NAME
                       << " screen, row " << ROW << ", column " << COL;
    if (S < RATE) SEND(R, STAGES[S].KEYS_ON);
  }
  SEND(R, "12\r");
  EXPECT_TRUE(UNTIL_SHOWN(R, STAGES[HOURS].TEXT, SCREEN_MS));
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "TERM unset");
  EXPECT_NOTHING_UNKNOWN(R);
  STOP(R);
}

// A terminal that cannot place its cursor: refused in one line, untouched.
TEST(TerminalFaults, DumbTerminalIsRefusedInOneLine) {
  OPTIONS O;
  O.TERM = "dumb";
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  const int STATUS = FINISH(R, END_MS);
  EXPECT_EXITED(STATUS, 1);
  EXPECT_EQ(R.OUT.find('\x1b'), std::string::npos) << "drew on a dumb terminal";
  EXPECT_EQ(std::count(R.OUT.begin(), R.OUT.end(), '\n'), 1) << R.OUT;
  EXPECT_NE(R.OUT.find("pay:"), std::string::npos) << R.OUT;
  EXPECT_EQ(STTY(R), R.STTY_BEFORE);
  STOP(R);
}

// A FIFO in a place where a terminal description is looked for (named by
// TERMINFO, or as the description's own file) is not read, which would
// hold the program for ever: a line says so, and the program goes on as on
// a terminal of unknown kind, without colour.
class DescriptionNotAFile : public ::testing::TestWithParam<bool> {};

TEST_P(DescriptionNotAFile, IsNotReadAndSaysSo) {
  const bool AS_TERMINFO = GetParam();
  DESCRIPTIONS D;
  ASSERT_FALSE(D.DIR.empty());
  std::string FIFO = D.DIR + "/fifo";
  if (!AS_TERMINFO) {
    ASSERT_EQ(mkdir((D.DIR + "/x").c_str(), 0700), 0);
    FIFO = D.DIR + "/x/xterm-256color";
  }
  ASSERT_EQ(mkfifo(FIFO.c_str(), 0600), 0);
  OPTIONS O;
  O.ENV = {{"TERMINFO", AS_TERMINFO ? FIFO : D.DIR}};
  START_PROGRAM(R, O);
  const STOPS AT_END{R};
  EXPECT_NE(R.OUT.find("pay: " + FIFO + " is neither a directory nor a regular file"), std::string::npos)
      << R.OUT;
  SETTLE(R, 80);
  EXPECT_EQ(COLOURED_CELL(R).first, -1) << "colour sent to a terminal of unknown kind";
  SEND(R, "\x03");
  EXPECT_EXITED(FINISH(R, END_MS), 255);
  EXPECT_RESTORED(R, "a FIFO for a description");
}

INSTANTIATE_TEST_SUITE_P(Descriptions, DescriptionNotAFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) {
                           return std::string(I.param ? "NamedByTerminfo" : "InTheTerminfoDirectory");
                         });

// ---- Standard output not a terminal ---------------------------------------------------------

TEST(TerminalFaults, OutputToAFileIsOneLineAndExitCodeOne) {
  FILE* F = std::tmpfile();
  ASSERT_NE(F, nullptr);
  OPTIONS O;
  O.STDOUT_FD = fileno(F);
  RUN R = START(O);
  ASSERT_GT(R.PID, 0);
  const int STATUS = FINISH(R, END_MS);
  EXPECT_EXITED(STATUS, 1);
  struct stat ST {};
  fstat(fileno(F), &ST);
  EXPECT_EQ(ST.st_size, 0) << "drew into the file";
  std::fclose(F);
  // The line on standard error, which is the terminal here.
  EXPECT_EQ(std::count(R.OUT.begin(), R.OUT.end(), '\n'), 1) << R.OUT;
  EXPECT_NE(R.OUT.find("pay:"), std::string::npos);
  EXPECT_EQ(R.OUT.find('\x1b'), std::string::npos);
  EXPECT_EQ(STTY(R), R.STTY_BEFORE);
  STOP(R);
}

}   // namespace
