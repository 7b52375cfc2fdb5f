// The libvterm wrapper the terminal tests read the program through: what it
// adds to libvterm (colour numbers, the glyph text, the tally of unknown
// sequences, mouse and line-drawing questions) reads back right, so that a
// fault it hid could not pass for the program's.
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vterm_screen;

// A stream fed a byte at a time, or in two pieces cut anywhere (inside
// sequences and UTF-8 characters, after other text), shows what it shows
// fed whole.
TEST(VtermScreen, PiecesShowWhatTheWholeShows) {
  const std::string STREAM =
      "\x1b[2;3H\x1b[0;97;44m\xe2\x95\x94\xe2\x95\x90\x1b[5b\x1b[4;1Hab\xe2\x95\x90\xc2\xb7"
      "\x1b[5;1H\x1b[1;5;33;40mok\x1b[m\xc2\xb7\x1b[?25l\x1b[3 q";
  TERMINAL WHOLE(20, 6), PIECES(20, 6);
  FEED(WHOLE, STREAM);
  for (char B : STREAM) FEED(PIECES, std::string(1, B));
  EXPECT_EQ(ALL_TEXT(PIECES), ALL_TEXT(WHOLE));
  EXPECT_EQ(FIND_ROW(WHOLE, "ab═·"), 3);
  for (size_t CUT = 1; CUT < STREAM.size(); ++CUT) {
    TERMINAL TWO(20, 6);
    FEED(TWO, STREAM.substr(0, CUT));
    FEED(TWO, STREAM.substr(CUT));
    EXPECT_EQ(ALL_TEXT(TWO), ALL_TEXT(WHOLE)) << "cut after byte " << CUT;
  }
  EXPECT_EQ(ROW_TEXT(WHOLE, 1), "  ╔══════           ");
  EXPECT_EQ(FIND_ROW(WHOLE, "ok·"), 4);
  EXPECT_EQ(FIND_ROW(WHOLE, "absent"), -1);
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 20; ++C) {
      const CELL A = AT(WHOLE, R, C), B = AT(PIECES, R, C);
      EXPECT_TRUE(A.GLYPH == B.GLYPH && A.FG == B.FG && A.BG == B.BG && A.BOLD == B.BOLD &&
                  A.BLINK == B.BLINK)
          << R << "," << C;
    }
  const CURSOR K = GET_CURSOR(PIECES);
  EXPECT_FALSE(K.VISIBLE);
  EXPECT_EQ(K.SHAPE, UNDERLINE);
  EXPECT_EQ(K.ROW, 4);
  EXPECT_EQ(K.COL, 3);
  EXPECT_EQ(UNRECOGNISED(PIECES), 0) << UNRECOGNISED_TEXT(PIECES);
}

TEST(VtermScreen, ColoursReadAsPaletteNumbers) {
  struct CASE {
    const char* SGR;
    int FG, BG;
    bool BOLD, BLINK, UL, REV;
  };
  const CASE CASES[] = {
      {"", -1, -1, false, false, false, false},
      {"\x1b[34;41m", 4, 1, false, false, false, false},
      {"\x1b[94;47m", 12, 7, false, false, false, false},
      {"\x1b[1;5;4;7;33m", 3, -1, true, true, true, true},
      {"\x1b[38;5;200;48;5;16m", 200, 16, false, false, false, false},
      {"\x1b[38;2;1;2;3m", RGB(1, 2, 3), -1, false, false, false, false},
      {"\x1b[31;42m\x1b[39;49m", -1, -1, false, false, false, false},
  };
  for (const CASE& K : CASES) {
    SCOPED_TRACE(::testing::PrintToString(std::string(K.SGR)));
    TERMINAL T(4, 1);
    FEED(T, std::string(K.SGR) + "X");
    const CELL C = AT(T, 0, 0);
    EXPECT_EQ(C.GLYPH, "X");
    EXPECT_EQ(C.FG, K.FG);
    EXPECT_EQ(C.BG, K.BG);
    EXPECT_EQ(C.BOLD, K.BOLD);
    EXPECT_EQ(C.BLINK, K.BLINK);
    EXPECT_EQ(C.UL, K.UL);
    EXPECT_EQ(C.REV, K.REV);
    EXPECT_EQ(PEN(T).FG, K.FG);
    EXPECT_EQ(PEN_PLAIN(T), K.FG == -1 && K.BG == -1 && !K.BOLD);
    EXPECT_EQ(AT(T, 0, 1).GLYPH, " ");
  }
}

TEST(VtermScreen, UnrecognisedSequencesAreCountedAndNamed) {
  struct CASE {
    const char* BYTES;
    int COUNT;
    const char* TEXT;
  };
  const CASE CASES[] = {
      {"\x1b[H\x1b[2J\x1b[?25h\x1b[1 q\x0e\x0f\x1b(0\x1b(B\a", 0, ""},
      {"\x01", 1, "control 1 "},
      {"\x1bZ", 1, "ESC Z "},
      {"\x1b]52;c;eA==\a", 1, "OSC 52;c;eA== "},
      {"\x1b[1;2y", 1, "CSI 1;2y "},
      {"\x1b[?1036s\x1b[?1036h\x1b[?1036r", 0, ""},   // xterm's save and restore: counted apart
      {"\x1b[>q", 0, ""},                             // the name query: counted apart
      {"\x1b[>1;2q", 1, "CSI >1;2q "},
      // The keyboard modes' queries and settings: counted apart.
      {"\x1b[?u\x1b[>1u\x1b[<u\x1b[?4m\x1b[>4;2m\x1b[>4m", 0, ""},
      {"\x1b[>5m", 1, "CSI >5m "},
  };
  for (const CASE& K : CASES) {
    TERMINAL T(10, 2);
    FEED(T, K.BYTES);
    EXPECT_EQ(UNRECOGNISED(T), K.COUNT) << UNRECOGNISED_TEXT(T);
    EXPECT_EQ(UNRECOGNISED_TEXT(T), K.TEXT);
  }
  TERMINAL T(10, 2);
  FEED(T, "\x1b[?1036s\x1b[?1039s\x1b[?1036r");
  EXPECT_EQ(MODE_SAVES(T), 2);
  EXPECT_EQ(MODE_RESTORES(T), 1);
  FEED(T, "\x1b[>q\x1b[>0q");
  EXPECT_EQ(NAME_QUERIES(T), 2);
  FEED(T, "\x1b[>c\x1b[c");
  EXPECT_EQ(REPLIES(T), "\x1b[>0;100;0c\x1b[?1;2c")
      << "libvterm answers both device-attribute queries, the version query not";
  FEED(T, "\x1b[?u\x1b[>1u\x1b[>4;2m");
  EXPECT_EQ(KEYBOARD_MODES(T), 3);
}

// libvterm makes a report for any click; the wrapper makes none while the
// program has reporting off.
TEST(VtermScreen, ClicksAreReportedOnlyWhileAskedFor) {
  TERMINAL T(80, 25);
  EXPECT_EQ(CLICK(T, 3, 4), "");
  FEED(T, "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h");
  EXPECT_EQ(MOUSE_MODE(T), MOUSE_MOVE);
  EXPECT_EQ(CLICK(T, 3, 4), "\x1b[<35;5;4M\x1b[<0;5;4M\x1b[<0;5;4m");   // the motion there, press, release
  FEED(T, "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
  EXPECT_EQ(MOUSE_MODE(T), MOUSE_NONE);
  EXPECT_EQ(CLICK(T, 3, 4), "");
}

TEST(VtermScreen, LineDrawingIsToldWhereverItWasSelected) {
  const struct {
    const char* BYTES;
    bool ON;
  } CASES[] = {{"", false},
               {"\x1b(0", true},
               {"\x1b(0\x1b(B", false},
               {"\x1b)0\x0e", true},
               {"\x1b)0\x0e\x0f", false}};
  for (const auto& K : CASES) {
    TERMINAL T(10, 2);
    FEED(T, std::string("ab\x1b[2;10H") + K.BYTES);
    EXPECT_EQ(LINE_DRAWING(T), K.ON) << ::testing::PrintToString(std::string(K.BYTES));
    EXPECT_EQ(ROW_TEXT(T, 0), "ab        ");
  }
}

// Without the repeat, CSI n b does nothing, whole or cut anywhere, and
// whatever is around it (other sequences ending in b included) shows as it
// does with the repeat.
TEST(VtermScreen, WithoutTheRepeatItsSequenceDoesNothing) {
  const std::string STREAM =
      "\x1b[1;2H\x1b[44mab\x1b[3b\xe2\x95\x90\x1b[b\x1b[0;1b|\x1b[2;1H\x1b[2 b\x1b[>4b\x1b[5Cx\x1b[2bz\x1b";
  TERMINAL REPEATING(14, 3);
  FEED(REPEATING, STREAM);
  EXPECT_EQ(ROW_TEXT(REPEATING, 0), " abbbb═══|    ");
  EXPECT_EQ(ROW_TEXT(REPEATING, 1), "     xxxz     ");
  EXPECT_EQ(UNRECOGNISED_TEXT(REPEATING), "CSI 2 b CSI >4b ");
  const auto CHECK = [](TERMINAL& T, const std::string& HOW) {
    EXPECT_EQ(UNRECOGNISED_TEXT(T), "CSI 2 b CSI >4b ") << HOW;
    EXPECT_EQ(ROW_TEXT(T, 0), " ab═|         ") << HOW;
    EXPECT_EQ(ROW_TEXT(T, 1), "     xz       ") << HOW;
    EXPECT_EQ(AT(T, 0, 4).BG, 4) << HOW;
    EXPECT_EQ(GET_CURSOR(T).COL, 7) << HOW;
  };
  TERMINAL WHOLE(14, 3);
  NO_REPEAT(WHOLE);
  FEED(WHOLE, STREAM);
  CHECK(WHOLE, "whole");
  TERMINAL BYTES(14, 3);
  NO_REPEAT(BYTES);
  for (char B : STREAM) FEED(BYTES, std::string(1, B));
  CHECK(BYTES, "a byte at a time");
  for (size_t CUT = 1; CUT < STREAM.size(); ++CUT) {
    TERMINAL TWO(14, 3);
    NO_REPEAT(TWO);
    FEED(TWO, STREAM.substr(0, CUT));
    FEED(TWO, STREAM.substr(CUT));
    CHECK(TWO, "cut after byte " + std::to_string(CUT));
  }
}

}   // namespace
