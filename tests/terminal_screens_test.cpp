// The real program in a pseudo-terminal shows, screen by screen, exactly
// what the same session shows on the scripted console: read back through
// libvterm, every cell's glyph, colours and blink, and the cursor's place,
// visibility and shape.
#include <gtest/gtest.h>

#include <string>

#include "app/pay.h"
#include "console/pc.h"
#include "console/script/script.h"
#include "console/terminal/term_glyphs.h"
#include "tests/pty_harness.h"

namespace {

// One step of the session: the keys a terminal sends, the same keys for the
// scripted console, and a text that shows once the next screen is up.
struct STEP {
  const char* LABEL;
  const char* SHOWS;
  const char* KEYS;
};

const STEP SESSION[] = {
    {"splash", "Tamberlyn Software", "x"},
    {"title", "For the working stiff", "x"},
    {"period", "1 Week or 2 Weeks?", "1\r"},
    {"rate", "Hourly Pay Rate?", "10\r"},
    {"hours", "How many hours", "45\r"},
    {"pause", "Press Space Bar", " "},
    {"report", "And your total earnings", " "},
    {"continue", "Do You wish to Continue??", "n"},
};

void PROGRAM() { PAY::MAIN(); }

// What a cell of the display looks like on a terminal of 16 colours or more
// (xterm-256color): the glyph, and the PC colours in ANSI numbers (black,
// blue, green, cyan, red, magenta, brown, grey are 0, 4, 2, 6, 1, 5, 3, 7;
// the bright ones 8 more). A blank shows only its background: its
// foreground and blink cannot be seen, so they are not compared.
struct LOOK {
  std::string GLYPH;
  int FG, BG;
  bool BLINK;
  bool BLANK;
};

LOOK LOOK_OF(uint8_t CODE, uint8_t ATTR) {
  static const int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  LOOK L;
  char BUF[4];
  L.GLYPH = std::string(BUF, size_t(term_glyphs::UTF8(term_glyphs::UNICODE_OF(CODE), BUF)));
  L.FG = PC_TO_ANSI[ATTR & 7] + (ATTR & 8 ? 8 : 0);
  L.BG = PC_TO_ANSI[(ATTR >> 4) & 7];
  L.BLINK = ATTR & 0x80;
  // A glyph in its background's colour (the black shadow blocks) shows
  // only the background.
  if ((ATTR & 15) == ((ATTR >> 4) & 7)) L.GLYPH = " ";
  L.BLANK = L.GLYPH == " ";
  return L;
}

std::string DESCRIBE(const vterm_screen::CELL& C) {
  return "'" + C.GLYPH + "' fg " + std::to_string(C.FG) + " bg " + std::to_string(C.BG) +
         (C.BLINK ? " blink" : "") + (C.BOLD ? " bold" : "") + (C.REV ? " reverse" : "") + (C.UL ? " underline" : "");
}

// The terminal's screen against the snapshot, cell by cell; at most a few
// differences told.
void EXPECT_SAME_CELLS(const vterm_screen::TERMINAL& T, const script::SCREEN& SHOT) {
  int BAD = 0;
  for (int ROW = 0; ROW < 25; ++ROW)
    for (int COL = 0; COL < 80; ++COL) {
      const uint8_t CODE = SHOT.CODE(COL + 1, ROW + 1), ATTR = SHOT.ATTRIBUTE(COL + 1, ROW + 1);
      const LOOK WANT = LOOK_OF(CODE, ATTR);
      const vterm_screen::CELL GOT = vterm_screen::AT(T, ROW, COL);
      const bool OK = GOT.GLYPH == WANT.GLYPH && GOT.BG == WANT.BG && !GOT.REV && !GOT.UL && !GOT.BOLD &&
                      (WANT.BLANK || (GOT.FG == WANT.FG && GOT.BLINK == WANT.BLINK));
      if (!OK && ++BAD <= 5)
        ADD_FAILURE() << "row " << ROW + 1 << ", column " << COL + 1 << ": code " << int(CODE) << " attribute "
                      << int(ATTR) << " (fg " << WANT.FG << " bg " << WANT.BG << (WANT.BLINK ? " blink" : "")
                      << ") shows " << DESCRIBE(GOT) << "\n  row: " << vterm_screen::ROW_TEXT(T, ROW);
    }
  EXPECT_EQ(BAD, 0) << "cells differ";
}

// The cursor as the console has it: shown or not, where, and its shape (a
// cursor of three or more scan lines is a block, else an underline); the
// PC's cursor blinks.
void EXPECT_SAME_CURSOR(const vterm_screen::TERMINAL& T, const script::SCREEN& SHOT) {
  const vterm_screen::CURSOR C = vterm_screen::GET_CURSOR(T);
  EXPECT_EQ(C.VISIBLE, !SHOT.CURSOR_HIDDEN());
  if (SHOT.CURSOR_HIDDEN()) return;   // a hidden cursor may rest anywhere
  EXPECT_EQ(C.ROW, SHOT.CURSOR_ROW - 1);
  EXPECT_EQ(C.COL, SHOT.CURSOR_COL - 1);
  const bool BLOCK = SHOT.CURSOR_END - SHOT.CURSOR_START >= 2;
  EXPECT_EQ(C.SHAPE, BLOCK ? vterm_screen::BLOCK : vterm_screen::UNDERLINE)
      << "scan lines " << int(SHOT.CURSOR_START) << " to " << int(SHOT.CURSOR_END);
  EXPECT_TRUE(C.BLINK);
}

TEST(TerminalScreens, EachScreenReachesTheTerminalCellForCell) {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET();
  for (const STEP& S : SESSION) {
    script::SNAPSHOT(S.LABEL);
    script::TYPE(S.KEYS);
  }
  const script::RESULT WANT = script::RUN(PROGRAM);
  ASSERT_EQ(WANT.EXIT_CODE, 0);

  pty_harness::RUN R = pty_harness::START();
  for (const STEP& S : SESSION) {
    SCOPED_TRACE(S.LABEL);
    ASSERT_TRUE(pty_harness::UNTIL_SHOWN(R, S.SHOWS, 5000)) << pty_harness::ALL_TEXT(R.SHOWN);
    pty_harness::SETTLE(R);
    const script::SCREEN* SHOT = WANT.SHOT(S.LABEL);
    ASSERT_NE(SHOT, nullptr);
    EXPECT_SAME_CELLS(R.SHOWN, *SHOT);
    EXPECT_SAME_CURSOR(R.SHOWN, *SHOT);
    EXPECT_EQ(vterm_screen::UNRECOGNISED(R.SHOWN), 0) << vterm_screen::UNRECOGNISED_TEXT(R.SHOWN);
    pty_harness::SEND(R, S.KEYS);
  }
  pty_harness::STOP(R);
}

}  // namespace
