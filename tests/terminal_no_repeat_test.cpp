// The real program in a terminal that claims the repeat sequence (CSI n b)
// by its TERM, xterm-256color, but does not do it, and answers no query: an
// 80 x 25 pseudo-terminal with the program on it, read by libvterm with the
// repeat taken out, whose answers go nowhere. Every screen, the editing
// keys and the insert cursor are compared cell for cell with the scripted
// console's screens of the same session (tests/support/user_terminal.h).
//
// libvterm and not pyte (Debian's python3-pyte 0.8, which has no repeat
// and, unless its owner wires them, no answers): pyte also lacks what
// xterm-256color promises besides the repeat (its erase of the display
// recolours only cells written before, the blanks that line and character
// insertion and deletion bring in are never in the current background, no
// scrolling by CSI S, no cursor shape), so its screens would be wrong for
// reasons of its own. libvterm without the repeat is the terminal the
// program must not fail in, and nothing else: a frame right only where the
// repeat works shows here, and the start-up finds no answer to wait for.
// mosh (terminal_mosh_test.cpp) puts an emulator of its own, without the
// repeat but answering, between the program and libvterm.
#include <gtest/gtest.h>

#include "tests/support/user_terminal.h"

namespace {

namespace ut = user_terminal;

struct SESSION {
  ut::TERMINAL T;   // the program's shell on it
  SESSION() = default;
  SESSION(const SESSION&) = delete;
  SESSION& operator=(const SESSION&) = delete;
  ~SESSION() { ut::STOP(T, 0); }
};

// Starts the program on a terminal without the repeat and without answers.
#define START_SESSION(S)           \
  SESSION S;                       \
  S.T.NAME = "no-repeat";          \
  S.T.ANSWERS = false;             \
  vterm_screen::NO_REPEAT(S.T.VT); \
  ASSERT_TRUE(ut::START(S.T, ut::PANE_COMMAND("xterm-256color"), {})) << "the program could not be started"

TEST(TerminalWithoutRepeat, EveryScreenCellForCellInItsColours) {
  const script::RESULT WANT = ut::EXPECTED(ut::EVERY_SCREEN);
  START_SESSION(S);
  ut::RUN_STEPS(S.T, ut::EVERY_SCREEN, WANT, true);
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

TEST(TerminalWithoutRepeat, EditingKeysAndEsc) {
  const script::RESULT WANT = ut::EXPECTED(ut::EDITING_KEYS);
  START_SESSION(S);
  if (!ut::RUN_STEPS(S.T, ut::EDITING_KEYS, WANT, false)) return;
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

TEST(TerminalWithoutRepeat, InsertModeCursor) {
  const script::RESULT WANT = ut::EXPECTED(ut::INSERT_CURSOR);
  START_SESSION(S);
  ut::RUN_STEPS(S.T, ut::INSERT_CURSOR, WANT, true);
  ut::EXPECT_ENDS_AND_PUT_BACK(S.T);
}

}   // namespace
