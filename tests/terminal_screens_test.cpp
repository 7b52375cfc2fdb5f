// The real program in a pseudo-terminal shows, screen by screen, exactly
// what the same session shows on the scripted console: read back through
// libvterm, every cell's glyph, colours and blink, and the cursor's place,
// visibility and shape. The same for every page of a long session, drawn by
// the renderer alone, with and without the repeat sequence, on a terminal
// of the page's size and on a larger one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pay.h"
#include "console/pc.h"
#include "console/script/script.h"
#include "console/sequences/term_glyphs.h"
#include "console/sequences/term_output.h"
#include "tests/support/pty_harness.h"

namespace {

// One step of the session: the keys a terminal sends, the same keys for the
// scripted console, and a text that shows once the next screen is up.
struct STEP {
  const char* LABEL;
  const char* SHOWS;
  const char* KEYS;
};

const STEP SESSION[] = {
    {"splash", "Tamberlyn Software", "x"},      {"title", "For the working stiff", "x"},
    {"period", "1 Week or 2 Weeks?", "1\r"},    {"rate", "Hourly Pay Rate?", "10\r"},
    {"hours", "How many hours", "45\r"},        {"pause", "Press Space Bar", " "},
    {"report", "And your total earnings", " "}, {"continue", "Do You wish to Continue??", "n"},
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
         (C.BLINK ? " blink" : "") + (C.BOLD ? " bold" : "") + (C.REV ? " reverse" : "") +
         (C.UL ? " underline" : "");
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
        ADD_FAILURE() << "row " << ROW + 1 << ", column " << COL + 1 << ": code " << int(CODE)
                      << " attribute " << int(ATTR) << " (fg " << WANT.FG << " bg " << WANT.BG
                      << (WANT.BLINK ? " blink" : "") << ") shows " << DESCRIBE(GOT)
                      << "\n  row: " << vterm_screen::ROW_TEXT(T, ROW);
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

// The page after each key of ten passes (the first with a field's error
// message) and the two of the closing, which come by time.
std::vector<script::SCREEN> TEN_PASSES() {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET();
  std::string KEYS = "xx7\b-1\rx\b\b1\r10\r45\r  ";
  for (int PASS = 2; PASS <= 10; ++PASS) KEYS += "y1\r10\r45\r  ";
  script::SNAPSHOT("splash");
  for (char K : KEYS) {
    script::TYPE(std::string(1, K));
    script::SNAPSHOT(std::string(1, K));
  }
  script::TYPE("n");
  script::SNAPSHOT_IN("closing", 1000);
  script::SNAPSHOT_IN("closing, last line", 5000);
  const script::RESULT R = script::RUN(PROGRAM, 200);
  EXPECT_EQ(R.EXIT_CODE, 0);
  EXPECT_EQ(R.SHOTS.size(), KEYS.size() + 3);
  return R.SHOTS;
}

// Beyond the page, a larger terminal keeps its own colours.
void EXPECT_BLANK_ROUND(const vterm_screen::TERMINAL& T) {
  int BAD = 0;
  for (int ROW = 0; ROW < vterm_screen::HEIGHT(T); ++ROW)
    for (int COL = ROW < 25 ? 80 : 0; COL < vterm_screen::WIDTH(T); ++COL) {
      const vterm_screen::CELL C = vterm_screen::AT(T, ROW, COL);
      if ((C.GLYPH != " " || C.BG != -1) && ++BAD <= 3)
        ADD_FAILURE() << "row " << ROW + 1 << ", column " << COL + 1 << " beyond the page shows "
                      << DESCRIBE(C);
    }
}

TEST(TerminalScreens, EveryPageOfTenPassesRendersCellForCell) {
  const std::vector<script::SCREEN> PAGES = TEN_PASSES();
  ASSERT_FALSE(::testing::Test::HasFailure());
  struct KIND {
    int WIDTH, HEIGHT;
  };
  for (const KIND& K : {KIND{80, 25}, KIND{100, 30}}) {
    SCOPED_TRACE(std::to_string(K.WIDTH) + "x" + std::to_string(K.HEIGHT));
    term_output::CAPS C;
    C.COLOURS = 16;
    C.WIDTH = K.WIDTH;
    C.HEIGHT = K.HEIGHT;
    term_output::SHOWN S;
    term_output::FORGET(S);
    vterm_screen::TERMINAL T(K.WIDTH, K.HEIGHT);
    for (size_t I = 0; I < PAGES.size(); ++I) {
      SCOPED_TRACE("page " + std::to_string(I) + ", after " + PAGES[I].LABEL);
      const script::SCREEN& P = PAGES[I];
      const std::string OUT = term_output::RENDER(P.CELLS, P.CURSOR_COL - 1, P.CURSOR_ROW - 1, P.CURSOR_START,
                                                  P.CURSOR_END, C, S);
      vterm_screen::FEED(T, OUT);
      EXPECT_SAME_CELLS(T, P);
      EXPECT_SAME_CURSOR(T, P);
      if (K.WIDTH > 80) EXPECT_BLANK_ROUND(T);
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(vterm_screen::UNRECOGNISED(T), 0) << vterm_screen::UNRECOGNISED_TEXT(T);
  }
}

}   // namespace
