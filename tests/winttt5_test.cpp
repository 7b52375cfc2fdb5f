// Windows with shadows on the stack of saved screens, rectangle save and
// restore, the error routine, the cursor and temporary messages.
#include "ui/winttt5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/pc.h"
#include "console/pc_internal.h"
#include "console/script/script.h"
#include "tests/harness.h"
#include "ui/fastttt5.h"

using namespace WINTTT5;

namespace {

// This is the solid block that fills a shadow. Where char is signed the constant is negative (-37,
// not 219), so comparisons with a cell code cast it to uint8_t first.
constexpr char DB = '\xDB';

// Every cell of the visible page gets a character and an attribute of its own
// position, so that a misplaced or lost cell shows.
void PAINT() {
  // The page is looked up on each call because the buffer in use depends on the adapter. PAINT
  // therefore has to run after POWER_UP has chosen one.
  uint8_t* P = pc::VISIBLE_PAGE();
  for (int ROW = 1; ROW <= 25; ++ROW)
    for (int COL = 1; COL <= 80; ++COL) {
      // A cell takes two bytes, so column 1 of row 1 is at 0, column 1 of row 2 at 160 and column
      // 80 of row 25 at 3998.
      const int I = ((ROW - 1) * 80 + COL - 1) * 2;
      // Codes run from 33 to 122, so painted cells are never blanks, shadow blocks or line-drawing
      // characters. The step of 7 has no common factor with 90, so the 80 characters of a row all
      // differ and a sideways shift by even one cell shows.
      P[I] = uint8_t(33 + (COL * 7 + ROW * 13) % 90);
      // The sum is cut to a byte: column 80 of row 25 gives 675, stored as 163. The step of 5
      // keeps all 80 attributes of a row different.
      P[I + 1] = uint8_t(COL * 5 + ROW * 11);
    }
}

// Both edges count as inside. A rectangle whose right edge is left of its left edge contains no
// cell, which SAME_SCREEN relies on.
bool INSIDE(int COL, int ROW, int L, int T, int R, int B) {
  return COL >= L && COL <= R && ROW >= T && ROW <= B;
}

// Every cell outside the rectangle (L, T)-(R, B) is as it was.
::testing::AssertionResult SAME_OUTSIDE(const script::SCREEN& BEFORE, const script::SCREEN& AFTER, int L,
                                        int T, int R, int B) {
  for (int ROW = 1; ROW <= 25; ++ROW)
    for (int COL = 1; COL <= 80; ++COL) {
      // Cells inside the rectangle are skipped without a check, so a test that expects some of
      // them to be unchanged has to compare those itself.
      if (INSIDE(COL, ROW, L, T, R, B)) continue;
      if (BEFORE.CODE(COL, ROW) != AFTER.CODE(COL, ROW) ||
          BEFORE.ATTRIBUTE(COL, ROW) != AFTER.ATTRIBUTE(COL, ROW))
        return ::testing::AssertionFailure() << "cell (" << COL << ", " << ROW << ") changed";
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SAME_SCREEN(const script::SCREEN& BEFORE, const script::SCREEN& AFTER) {
  // The rectangle from (0, 0) to (-1, -1) is empty, so INSIDE is false everywhere and all 2000
  // cells are compared. Cursor position and shape are not part of the comparison.
  return SAME_OUTSIDE(BEFORE, AFTER, 0, 0, -1, -1);
}

// The saved block holds the cells of (L, T)-(R, B) of the screen as it was,
// row after row, character byte then attribute byte.
::testing::AssertionResult BLOCK_HOLDS(const void* BLOCK, const script::SCREEN& S, int L, int T, int R,
                                       int B) {
  // P advances by one cell per column and does not skip anything between rows, so the block must
  // be packed: (R - L + 1) * (B - T + 1) * 2 bytes, all of them readable.
  const uint8_t* P = static_cast<const uint8_t*>(BLOCK);
  for (int ROW = T; ROW <= B; ++ROW)
    for (int COL = L; COL <= R; ++COL, P += 2)
      if (P[0] != S.CODE(COL, ROW) || P[1] != S.ATTRIBUTE(COL, ROW))
        return ::testing::AssertionFailure() << "saved cell (" << COL << ", " << ROW << ") differs";
  return ::testing::AssertionSuccess();
}

// The result becomes part of a test name, where gtest accepts only letters, digits and underscores
// and wants each name to be different. Any adapter other than VGA and CGA is reported as MONO.
std::string NAME(pc::ADAPTER A) {
  return A == pc::ADAPTER::VGA ? "VGA" : A == pc::ADAPTER::CGA ? "CGA" : "MONO";
}

class Adapters : public ::testing::TestWithParam<pc::ADAPTER> {
 protected:
  // The order matters: PAINT writes to the page that is visible after POWER_UP has switched to the
  // adapter under test.
  void SetUp() override {
    harness::POWER_UP(GetParam());
    PAINT();
  }
};

INSTANTIATE_TEST_SUITE_P(All, Adapters, ::testing::ValuesIn(harness::ALL_ADAPTERS),
                         [](const auto& INFO) { return NAME(INFO.param); });

class Win : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::POWER_UP();
    PAINT();
  }
};

// ---- Start-up -----------------------------------------------------------------

TEST(WinStartUp, EmptiesTheTablesAndSetsTheDefaults) {
  // Each variable checked below is first given a value other than its default, so the checks fail
  // if a start-up leaves one alone. MKWIN raises WINDOWCOUNTER, the rest are assigned directly.
  harness::POWER_UP();
  MKWIN(10, 5, 30, 10, 15, 1, 7);
  SHADCOLOR = 8;
  W_FATAL = true;
  W_ERROR = 3;
  // Any non-null address will do here, since the test just compares the entries with nullptr.
  SCREEN[4] = reinterpret_cast<SCREENPTR>(&SHADCOLOR);
  SCREENCOUNTER = ACTIVEVSCREEN = 2;
  DISPLAYLINES = 0;

  // The first pass starts from the altered values, the later ones from what the previous start-up
  // left.
  for (pc::ADAPTER A : harness::ALL_ADAPTERS) {
    harness::POWER_UP(A);
    for (int I = 1; I <= MAX_SCREENS; ++I) EXPECT_EQ(SCREEN[I], nullptr) << I;
    EXPECT_EQ(WINDOWCOUNTER, 0);
    EXPECT_EQ(SCREENCOUNTER, 0);
    EXPECT_EQ(ACTIVEVSCREEN, 0);
    EXPECT_EQ(DISPLAYLINES, 25) << NAME(A);
    EXPECT_EQ(W_ERROR, 0);
    EXPECT_FALSE(W_FATAL);
    EXPECT_EQ(SHADCOLOR, 0);
  }
}

// ---- Windows --------------------------------------------------------------------

// MKWIN(10, 8, 70, 18, 15, 1, 7): a double frame in white on blue, a blue
// inside, and a black shadow to the lower left, all saved first.
TEST_P(Adapters, ShadowedWindowLeavesFrameInsideAndShadow) {
  // The cursor is put at a known place above the window, so that the position stored in the window
  // record and the one left after drawing can both be checked.
  GOTOXY(15, 7);
  const script::SCREEN BEFORE = harness::NOW();
  MKWIN(10, 8, 70, 18, 15, 1, 7);
  const script::SCREEN S = harness::NOW();

  EXPECT_EQ(W_ERROR, 0);
  // The frame corners stand in columns 10 and 70, which leaves 59 columns, 11 to 69, for the edge
  // and the inside. The bottom shadow is also 59 long, but covers columns 10 to 68.
  const std::string EDGE(59, '\xCD'), BLANK(59, ' '), SHADE(59, DB);
  // Picture of columns 8..71; '?' is what was there before.
  EXPECT_TRUE(harness::ROW_IS(S, 8, 8, "??\xC9" + EDGE + "\xBB?"));
  // The first shadow cell is on row 9, one below the top of the frame, in column 9, one to the
  // left of it.
  EXPECT_TRUE(harness::ROW_IS(S, 9, 8, "?\xDB\xBA" + BLANK + "\xBA?"));
  EXPECT_TRUE(harness::ROW_IS(S, 17, 8, "?\xDB\xBA" + BLANK + "\xBA?"));
  EXPECT_TRUE(harness::ROW_IS(S, 18, 8, "?\xDB\xC8" + EDGE + "\xBC?"));
  EXPECT_TRUE(harness::ROW_IS(S, 19, 8, "?\xDB" + SHADE + "???"));

  // White on blue is 1 * 16 + 15 = 0x1F, on the frame as well as the inside.
  for (int ROW = 8; ROW <= 18; ++ROW)
    for (int COL = 10; COL <= 70; ++COL) ASSERT_EQ(S.ATTRIBUTE(COL, ROW), 0x1F) << COL << "," << ROW;
  for (int ROW = 9; ROW <= 19; ++ROW) EXPECT_EQ(S.ATTRIBUTE(9, ROW), 0x00) << ROW;
  for (int COL = 10; COL <= 68; ++COL) EXPECT_EQ(S.ATTRIBUTE(COL, 19), 0x00) << COL;
  // Row 19 ends two columns short of the right edge; the cell above the
  // shadow strip and everything outside the saved rectangle stays.
  EXPECT_TRUE(SAME_OUTSIDE(BEFORE, S, 9, 8, 70, 19));
  // These three cells lie within the saved rectangle but are not drawn on. SAME_OUTSIDE skips
  // them, so they are compared one by one.
  for (const auto& P : {std::pair{9, 8}, std::pair{69, 19}, std::pair{70, 19}}) {
    EXPECT_EQ(S.CODE(P.first, P.second), BEFORE.CODE(P.first, P.second)) << P.first << "," << P.second;
    EXPECT_EQ(S.ATTRIBUTE(P.first, P.second), BEFORE.ATTRIBUTE(P.first, P.second))
        << P.first << "," << P.second;
  }

  // The save: columns 9-70 of rows 8-19, with the cursor of the moment.
  ASSERT_EQ(WINDOWCOUNTER, 1);
  // The ASSERT above ends the test if no window was recorded, so WIN[1] is not followed without a
  // record. The table is used from index 1.
  const WINDOWIMAGE& W = *WIN[1];
  EXPECT_EQ(W.COORD[0], 9);
  EXPECT_EQ(W.COORD[1], 8);
  EXPECT_EQ(W.COORD[2], 70);
  EXPECT_EQ(W.COORD[3], 19);
  ASSERT_NE(W.SCREENPTR, nullptr);
  EXPECT_TRUE(BLOCK_HOLDS(W.SCREENPTR, BEFORE, 9, 8, 70, 19));
  EXPECT_EQ(W.CURSORX, 15);
  EXPECT_EQ(W.CURSORY, 7);
  const bool MONO = GetParam() == pc::ADAPTER::MONO;
  // The record also keeps the cursor shape, whose normal scan lines are 12 to 13 on the monochrome
  // adapter and 6 to 7 on the others.
  EXPECT_EQ(W.SCANTOP, MONO ? 12 : 6);
  EXPECT_EQ(W.SCANBOT, MONO ? 13 : 7);
  // Columns 9 to 70 are 62 cells and rows 8 to 19 are 12, so the block takes 62 * 12 * 2 = 1488
  // bytes on top of the record, out of the 400 KB heap.
  EXPECT_EQ(pc::HEAP_FREE, 400u * 1024 - sizeof(WINDOWIMAGE) - 62 * 12 * 2);
  // Drawing moves no cursor.
  EXPECT_EQ(S.CURSOR_COL, 15);
  EXPECT_EQ(S.CURSOR_ROW, 7);
}

TEST(WinAdapters, EveryAdapterShowsTheSameCells) {
  std::vector<script::SCREEN> SHOWN;
  for (pc::ADAPTER A : harness::ALL_ADAPTERS) {
    // Starting up again for each adapter empties the window table, so the same three windows are
    // drawn from the same state.
    harness::POWER_UP(A);
    PAINT();
    MKWIN(10, 5, 70, 19, 15, 1, 7);
    MKWIN(3, 2, 20, 6, 14, 4, 5);
    MKWIN(50, 20, 79, 24, 0, 7, 1);
    SHOWN.push_back(harness::NOW());
  }
  // Just the cells are compared, not the whole SCREEN, because the cursor shape differs between
  // adapters.
  for (size_t I = 1; I < SHOWN.size(); ++I)
    EXPECT_EQ(std::memcmp(SHOWN[0].CELLS, SHOWN[I].CELLS, sizeof SHOWN[0].CELLS), 0)
        << NAME(harness::ALL_ADAPTERS[I]);
}

TEST_F(Win, FrameStyleWithoutShadowSavesJustTheWindow) {
  const script::SCREEN BEFORE = harness::NOW();
  MKWIN(10, 8, 70, 18, 15, 1, 2);
  const script::SCREEN S = harness::NOW();
  EXPECT_EQ(W_ERROR, 0);
  EXPECT_TRUE(harness::ROW_IS(S, 8, 10, "\xC9" + std::string(59, '\xCD') + "\xBB"));
  EXPECT_TRUE(harness::ROW_IS(S, 18, 10, "\xC8" + std::string(59, '\xCD') + "\xBC"));
  EXPECT_TRUE(SAME_OUTSIDE(BEFORE, S, 10, 8, 70, 18));
  const WINDOWIMAGE& W = *WIN[1];
  EXPECT_EQ(W.COORD[0], 10);
  EXPECT_EQ(W.COORD[1], 8);
  EXPECT_EQ(W.COORD[2], 70);
  EXPECT_EQ(W.COORD[3], 18);
  EXPECT_TRUE(BLOCK_HOLDS(W.SCREENPTR, BEFORE, 10, 8, 70, 18));
  // With no shadow there is no extra column or row: 61 columns by 11 rows, or 1342 bytes.
  EXPECT_EQ(pc::HEAP_FREE, 400u * 1024 - sizeof(WINDOWIMAGE) - 61 * 11 * 2);
}

// Styles 5-9 at the left edge have no room for a shadow: the style goes to
// the frame as it is, and only the window is saved.
TEST_F(Win, ShadowStyleAtTheLeftEdgeDrawsNoShadow) {
  const script::SCREEN BEFORE = harness::NOW();
  MKWIN(1, 3, 20, 9, 15, 1, 6);
  const script::SCREEN S = harness::NOW();
  // When a shadow is drawn the frame uses the style less 5, so 7 gives the double frame of style
  // 2. Here nothing is subtracted, and 6 itself turns up as the character of both the corner and
  // the edge.
  EXPECT_EQ(S.CODE(1, 3), 6);
  EXPECT_EQ(S.CODE(2, 3), 6);
  EXPECT_TRUE(SAME_OUTSIDE(BEFORE, S, 1, 3, 20, 9));
  // Left edge 1 and bottom row 9 are the window's own, so the record has not been widened for a
  // shadow.
  EXPECT_EQ(WIN[1]->COORD[0], 1);
  EXPECT_EQ(WIN[1]->COORD[3], 9);
}

TEST_F(Win, ShadowTakesShadcolor) {
  // The colour is read when the window is drawn, so it has to be set before MKWIN.
  SHADCOLOR = 8;
  MKWIN(10, 8, 70, 18, 15, 1, 7);
  const script::SCREEN S = harness::NOW();
  for (int ROW = 9; ROW <= 19; ++ROW) EXPECT_EQ(S.ATTRIBUTE(9, ROW), 0x08) << ROW;
  for (int COL = 10; COL <= 68; ++COL) EXPECT_EQ(S.ATTRIBUTE(COL, 19), 0x08) << COL;
  EXPECT_EQ(S.CODE(68, 19), uint8_t(DB));
}

// A window whose shadow row lies below the last row: the off-screen row is
// neither drawn nor read, and the rest of the window is saved as usual.
TEST_F(Win, ShadowBelowTheLastRowStaysOffTheScreen) {
  const script::SCREEN BEFORE = harness::NOW();
  MKWIN(10, 20, 40, 25, 15, 1, 7);
  const script::SCREEN S = harness::NOW();
  EXPECT_EQ(W_ERROR, 0);
  EXPECT_EQ(S.CODE(9, 25), uint8_t(DB));
  EXPECT_EQ(S.CODE(10, 25), 0xC8);
  EXPECT_TRUE(SAME_OUTSIDE(BEFORE, S, 9, 20, 40, 25));
  // The record keeps the full rectangle including shadow row 26, although the page ends at row 25.
  // The block is therefore compared just down to row 25.
  EXPECT_EQ(WIN[1]->COORD[3], 26);
  EXPECT_TRUE(BLOCK_HOLDS(WIN[1]->SCREENPTR, BEFORE, 9, 20, 40, 25));
}

TEST_F(Win, EleventhWindowIsDrawnButNotSaved) {
  for (int I = 1; I <= MAX_WINDOWS; ++I) {
    // Each window is one column and one row further on than the last. The first starts at column
    // 3, so all ten have room for their shadow on the left.
    MKWIN(int16_t(2 + I), int16_t(I), int16_t(30 + I), int16_t(5 + I), 15, 1, 7);
    ASSERT_EQ(W_ERROR, 0) << I;
    ASSERT_EQ(WINDOWCOUNTER, I);
    ASSERT_NE(WIN[I]->SCREENPTR, nullptr);
  }
  // Heap size and the tenth record are noted here, so that the checks below can tell whether the
  // refused window took memory or replaced an entry.
  const uint32_t FREE = pc::HEAP_FREE;
  const WINDOWPTR TENTH = WIN[10];
  const script::SCREEN BEFORE = harness::NOW();

  // W_FATAL is off, so a full table sets code 2 and drawing goes ahead. Style 8 is style 3 with a
  // shadow, and yellow on red gives 4 * 16 + 14 = 0x4E.
  MKWIN(40, 12, 75, 20, 14, 4, 8);
  const script::SCREEN S = harness::NOW();
  EXPECT_EQ(W_ERROR, 2);
  EXPECT_EQ(WINDOWCOUNTER, 10);
  EXPECT_EQ(WIN[10], TENTH);
  EXPECT_EQ(pc::HEAP_FREE, FREE);
  EXPECT_EQ(S.CODE(40, 12), 0xD6);   // style 3 frame
  EXPECT_EQ(S.ATTRIBUTE(50, 15), 0x4E);
  EXPECT_EQ(S.CODE(39, 21), uint8_t(DB));   // and its shadow
  EXPECT_TRUE(SAME_OUTSIDE(BEFORE, S, 39, 12, 75, 21));

  MKWIN(1, 1, 5, 5, 15, 1, 1);
  EXPECT_EQ(W_ERROR, 2);
  EXPECT_EQ(WINDOWCOUNTER, 10);
}

TEST_F(Win, ShortMemoryForTheRecordSavesNothing) {
  // One byte less than the record needs, so the first of the two allocations already fails and
  // neither the count nor the heap changes.
  pc::HEAP_FREE = sizeof(WINDOWIMAGE) - 1;
  const script::SCREEN BEFORE = harness::NOW();
  MKWIN(10, 8, 70, 18, 15, 1, 7);
  EXPECT_EQ(W_ERROR, 3);
  EXPECT_EQ(WINDOWCOUNTER, 0);
  EXPECT_EQ(pc::HEAP_FREE, sizeof(WINDOWIMAGE) - 1);
  const script::SCREEN S = harness::NOW();
  EXPECT_EQ(S.CODE(10, 8), 0xC9);   // still drawn
  EXPECT_EQ(S.CODE(9, 19), uint8_t(DB));
  EXPECT_TRUE(SAME_OUTSIDE(BEFORE, S, 9, 8, 70, 19));
}

TEST_F(Win, ShortMemoryForTheCellsLeavesAnEmptyRecord) {
  const uint32_t CELLS = 62 * 12 * 2;
  // The record fits but the cell block is one byte short. The record stays allocated and counted
  // with a null SCREENPTR, so a nonzero WINDOWCOUNTER does not mean that the top window has saved
  // cells.
  pc::HEAP_FREE = sizeof(WINDOWIMAGE) + CELLS - 1;
  MKWIN(10, 8, 70, 18, 15, 1, 7);
  EXPECT_EQ(W_ERROR, 3);
  ASSERT_EQ(WINDOWCOUNTER, 1);
  EXPECT_EQ(WIN[1]->SCREENPTR, nullptr);
  EXPECT_EQ(pc::HEAP_FREE, CELLS - 1);
  EXPECT_EQ(harness::NOW().CODE(10, 8), 0xC9);

  // Just enough memory: saved, and W_ERROR back to 0.
  pc::HEAP_FREE = sizeof(WINDOWIMAGE) + CELLS;
  // The record of the failed attempt still occupies entry 1, so this window becomes number 2 and
  // leaves exactly 0 bytes free.
  MKWIN(10, 8, 70, 18, 15, 1, 7);
  EXPECT_EQ(W_ERROR, 0);
  ASSERT_EQ(WINDOWCOUNTER, 2);
  EXPECT_NE(WIN[2]->SCREENPTR, nullptr);
  EXPECT_EQ(pc::HEAP_FREE, 0u);
}

TEST_F(Win, NoWindowWhileAVirtualScreenIsActive) {
  ACTIVEVSCREEN = 1;
  W_FATAL = true;   // code 10 never goes through the error routine
  const script::SCREEN BEFORE = harness::NOW();
  MKWIN(10, 8, 70, 18, 15, 1, 7);
  // Unlike codes 2 and 3, after which the window is still drawn, code 10 leaves both the screen
  // and the table alone.
  EXPECT_EQ(W_ERROR, 10);
  EXPECT_EQ(WINDOWCOUNTER, 0);
  EXPECT_TRUE(SAME_SCREEN(BEFORE, harness::NOW()));
}

// ---- The error routine ----------------------------------------------------------

TEST(WinFatal, LineForEveryCode) {
  const std::string P = "Fatal Error (WinTTT -- ";
  // CODE is an int so that a failure prints it as a number; a uint8_t would be printed as a
  // character. Code 12 has an empty text, while 0, 14 and 255 stand for values outside the table
  // and share one text.
  const struct {
    int CODE;
    const char* TEXT;
  } CASES[] = {
      {1, "Max screens exceeded"},
      {2, "Max Windows Exceeded"},
      {3, "Insufficient memory to create screen"},
      {4, "Screen not saved cannot activate."},
      {5, "Screen has not been created - cannot activate"},
      {6, "Screen has not been created - cannot dispose"},
      {7, "Screen has not been created - cannot restore"},
      {8, "Screen does not exist cannot clear"},
      {9, "Insufficient memory for Screen Copy/Move"},
      {10, "Visible screen must be active for Window operations"},
      {11, "Visible screen must be active for Message operations"},
      {12, ""},
      {13, "Can only save 25 screen lines - check CONST SavedLines"},
      {0, "?) -- Utterly confused"},
      {14, "?) -- Utterly confused"},
      {255, "?) -- Utterly confused"},
  };
  for (const auto& C : CASES) EXPECT_EQ(FATAL_LINE(uint8_t(C.CODE)), P + C.TEXT) << C.CODE;
}

// Ten windows fill the stack; with W_FATAL set the eleventh ends the program
// before it draws anything.
void FATAL_ELEVENTH() {
  // W_FATAL is still off here, and the ten windows with their shadows stay within columns 1 to 20
  // and rows 2 to 7, clear of the area the test examines later.
  for (int I = 1; I <= MAX_WINDOWS; ++I) MKWIN(2, 2, 20, 6, 15, 1, 7);
  // Colour and cursor are set after the windows are drawn, so that the error line has a known
  // place and attribute, (5, 23) and 0x4E, away from the refused window.
  console::TEXTCOLOR(14);
  console::TEXTBACKGROUND(4);
  GOTOXY(5, 23);
  W_FATAL = true;
  MKWIN(30, 10, 60, 16, 15, 1, 7);
}

void FATAL_SHORT_MEMORY() {
  W_FATAL = true;
  // The record takes the whole heap and the cell block finds nothing left, so code 3 is raised by
  // the second allocation.
  pc::HEAP_FREE = sizeof(WINDOWIMAGE);
  MKWIN(30, 10, 60, 16, 15, 1, 7);
}

TEST(WinFatal, FullStackEndsTheProgramWithItsLine) {
  harness::POWER_UP();
  PAINT();
  // This picture is taken before the ten windows exist. It can still serve for columns 29 to 60 of
  // rows 10 to 17, which they do not touch.
  const script::SCREEN BEFORE = harness::NOW();
  const script::RESULT R = script::RUN(FATAL_ELEVENTH);
  EXPECT_EQ(R.EXIT_CODE, 11);
  EXPECT_EQ(R.CONSOLE_TEXT, "Fatal Error (WinTTT -- Max Windows Exceeded\r\n");
  EXPECT_GE(R.TIME_MS, 5000u);
  // The line sits at the console cursor in the console's colour.
  const std::string LINE = "Fatal Error (WinTTT -- Max Windows Exceeded";
  EXPECT_EQ(R.FINAL.TEXT(5, 23, int(LINE.size())), LINE);
  EXPECT_EQ(R.FINAL.ATTRIBUTE(5, 23), 0x4E);
  // The line ends with a carriage return and line feed, which takes the cursor from row 23 to the
  // start of row 24.
  EXPECT_EQ(R.FINAL.CURSOR_COL, 1);
  EXPECT_EQ(R.FINAL.CURSOR_ROW, 24);
  // No eleventh window.
  for (int ROW = 10; ROW <= 17; ++ROW)
    for (int COL = 29; COL <= 60; ++COL)
      ASSERT_EQ(R.FINAL.CODE(COL, ROW), BEFORE.CODE(COL, ROW)) << COL << "," << ROW;
}

TEST(WinFatal, ShortMemoryEndsTheProgramWithItsLine) {
  harness::POWER_UP();
  PAINT();
  const script::SCREEN BEFORE = harness::NOW();
  const script::RESULT R = script::RUN(FATAL_SHORT_MEMORY);
  EXPECT_EQ(R.EXIT_CODE, 11);
  EXPECT_EQ(R.CONSOLE_TEXT, "Fatal Error (WinTTT -- Insufficient memory to create screen\r\n");
  EXPECT_GE(R.TIME_MS, 5000u);
  EXPECT_TRUE(SAME_OUTSIDE(BEFORE, R.FINAL, 1, 1, 80, 1));   // only the console line, on row 1
}

// ---- Save and restore -----------------------------------------------------------

TEST_P(Adapters, SaveAndRestoreRoundTrip) {
  const script::SCREEN BEFORE = harness::NOW();
  // The rectangle is 40 columns by 18 rows, or 1440 bytes. The two extra bytes keep their 0xEE
  // unless PARTSAVE writes too far.
  std::vector<uint8_t> BLOCK(40 * 18 * 2 + 2, 0xEE);
  PARTSAVE(5, 3, 44, 20, BLOCK.data());
  EXPECT_TRUE(BLOCK_HOLDS(BLOCK.data(), BEFORE, 5, 3, 44, 20));
  EXPECT_EQ(BLOCK[40 * 18 * 2], 0xEE);   // not a byte more

  // Blanking the page means that a correct cell afterwards can have come only from PARTRESTORE,
  // since PAINT puts down no blanks.
  FASTTTT5::CLEARTEXT(1, 1, 80, 25, 0, 0);
  PARTRESTORE(5, 3, 44, 20, BLOCK.data());
  const script::SCREEN S = harness::NOW();
  for (int ROW = 3; ROW <= 20; ++ROW)
    for (int COL = 5; COL <= 44; ++COL) {
      ASSERT_EQ(S.CODE(COL, ROW), BEFORE.CODE(COL, ROW)) << COL << "," << ROW;
      ASSERT_EQ(S.ATTRIBUTE(COL, ROW), BEFORE.ATTRIBUTE(COL, ROW)) << COL << "," << ROW;
    }
  // Neighbours just left of, right of and below the rectangle must still be blank, which catches a
  // restore that is one cell too wide or too long.
  EXPECT_EQ(S.CODE(4, 3), ' ');
  EXPECT_EQ(S.CODE(45, 20), ' ');
  EXPECT_EQ(S.CODE(5, 21), ' ');
}

// A snow-prone display gets one timed access per cell, each with interrupts
// disabled; the others copy without a single wait.
TEST_P(Adapters, BlockMovesTimeEveryCellOnlyWhereNeeded) {
  const bool CGA = GetParam() == pc::ADAPTER::CGA;
  std::vector<uint8_t> BLOCK(80 * 25 * 2);
  // Saving comes first, so the second pass writes back the cells the first one put into BLOCK.
  for (const bool SAVE : {true, false}) {
    SCOPED_TRACE(SAVE ? "PARTSAVE" : "PARTRESTORE");
    pc::DISPLAY_ACCESSES = pc::DISPLAY_ACCESSES_CLI = pc::RETRACE_READS = 0;
    if (SAVE)
      PARTSAVE(1, 1, 80, 25, BLOCK.data());
    else
      PARTRESTORE(1, 1, 80, 25, BLOCK.data());
    // Character and attribute move together as one access, hence 80 * 25 = 2000 and not 4000,
    // whichever adapter is fitted.
    EXPECT_EQ(pc::DISPLAY_ACCESSES, 2000u);
    EXPECT_EQ(pc::DISPLAY_ACCESSES_CLI, CGA ? 2000u : 0u);
    EXPECT_EQ(pc::RETRACE_READS > 0, CGA);
    // The copy may disable interrupts for a cell, but has to leave them enabled when it returns.
    EXPECT_TRUE(pc::INTERRUPTS_ENABLED);
  }
}

TEST_P(Adapters, NothingToCopyTouchesNothing) {
  const script::SCREEN BEFORE = harness::NOW();
  // Eight bytes are enough because none may be used; even a single row of 80 cells would need 160.
  uint8_t BLOCK[8];
  std::memset(BLOCK, 0xEE, sizeof BLOCK);
  // The counters are cleared after the first picture and checked before the second, so reading the
  // screen for the pictures cannot affect them.
  pc::DISPLAY_ACCESSES = pc::RETRACE_READS = 0;
  PARTSAVE(1, 10, 80, 9, BLOCK);   // top below bottom
  // A count of zero is tested directly too, since a loop that copies first and counts afterwards
  // would move at least one cell.
  MOVEFROMSCREEN(FASTTTT5::CELL_OFFSET(1, 1), BLOCK, 0);
  MOVETOSCREEN(BLOCK, FASTTTT5::CELL_OFFSET(1, 1), 0);
  PARTRESTORE(1, 10, 80, 9, BLOCK);
  EXPECT_EQ(pc::DISPLAY_ACCESSES, 0u);
  EXPECT_EQ(pc::RETRACE_READS, 0u);
  for (uint8_t B : BLOCK) EXPECT_EQ(B, 0xEE);
  EXPECT_TRUE(SAME_SCREEN(BEFORE, harness::NOW()));
}

// A row past column 80 runs on into the next one through the 160-byte stride.
TEST_F(Win, SavedRowRunsOnPastColumnEighty) {
  const script::SCREEN BEFORE = harness::NOW();
  uint8_t BLOCK[20 * 2];
  // Columns 70 to 89 are 20 cells. The first 11 are columns 70 to 80 of row 5 and fill 22 bytes;
  // the other 9 are columns 1 to 9 of row 6, which is why the second check starts at BLOCK + 22.
  PARTSAVE(70, 5, 89, 5, BLOCK);
  EXPECT_TRUE(BLOCK_HOLDS(BLOCK, BEFORE, 70, 5, 80, 5));
  EXPECT_TRUE(BLOCK_HOLDS(BLOCK + 22, BEFORE, 1, 6, 9, 6));
}

// Rows far below the page must not reach other memory: on the monochrome
// adapter they would otherwise land in the colour buffer.
TEST(WinOffPage, RestoreFarBelowThePageWritesNothing) {
  harness::POWER_UP(pc::ADAPTER::MONO);
  std::vector<uint8_t> COLOUR_BEFORE(4000);
  for (int I = 0; I < 4000; ++I) COLOUR_BEFORE[size_t(I)] = pc::PEEK(pc::COLOUR_SEGMENT, uint16_t(I));
  std::vector<uint8_t> BLOCK(80 * 2 * 60, 'X');
  // Row 200 starts at offset 199 * 160 = 31840. The colour buffer lies 32768 bytes above the
  // monochrome one, so an unchecked copy would enter it during row 205, whose offsets are 32640 to
  // 32799. The block is larger than the 56 rows need, so reading it stays in bounds.
  PARTRESTORE(1, 200, 80, 255, BLOCK.data());
  for (int I = 0; I < 4000; ++I)
    ASSERT_EQ(pc::PEEK(pc::COLOUR_SEGMENT, uint16_t(I)), COLOUR_BEFORE[size_t(I)]) << I;
}

// ---- The cursor -----------------------------------------------------------------

TEST_F(Win, GotoxyPlacesTheCursorAndTheConsoleOutput) {
  GOTOXY(15, 7);
  uint8_t COL = 0, ROW = 0, TOP = 0, BOT = 0;
  FINDCURSOR(COL, ROW, TOP, BOT);
  EXPECT_EQ(COL, 15);
  EXPECT_EQ(ROW, 7);
  EXPECT_EQ(TOP, 6);
  EXPECT_EQ(BOT, 7);
  // Console output has to start at the same cell, so GOTOXY must move the console's position along
  // with the visible cursor.
  console::WRITE("Hi");
  EXPECT_TRUE(harness::ROW_IS(harness::NOW(), 7, 15, "Hi"));
}

TEST_F(Win, GotoxyOffTheScreenIsIgnored) {
  GOTOXY(20, 10);
  // One position beyond each of the four edges, and the largest byte value for both coordinates.
  const uint8_t OFF[][2] = {{0, 5}, {5, 0}, {81, 5}, {5, 26}, {255, 255}};
  for (const auto& P : OFF) {
    GOTOXY(P[0], P[1]);
    // The hardware position counts from 0, so column 20 and row 10 are held as 19 and 9.
    EXPECT_EQ(pc::CURSOR_COL, 19) << int(P[0]) << "," << int(P[1]);
    EXPECT_EQ(pc::CURSOR_ROW, 9) << int(P[0]) << "," << int(P[1]);
  }
  GOTOXY(80, 25);
  EXPECT_EQ(pc::CURSOR_COL, 79);
  EXPECT_EQ(pc::CURSOR_ROW, 24);
}

TEST_F(Win, FindcursorGivesTheLowFourBitsOfTheShape) {
  // The high bits are set on purpose: 0x2E is reported as 0x0E and 0xF7 as 0x07. A shape survives
  // being read and set again only if both values are at most 15.
  SIZECURSOR(0x2E, 0xF7);
  EXPECT_EQ(pc::CURSOR_START, 0x2E);   // passed on unchanged
  EXPECT_EQ(pc::CURSOR_END, 0xF7);
  uint8_t COL, ROW, TOP, BOT;
  FINDCURSOR(COL, ROW, TOP, BOT);
  EXPECT_EQ(TOP, 0x0E);
  EXPECT_EQ(BOT, 0x07);
}

TEST_P(Adapters, CursorShapesAndTheirRoundTrip) {
  const bool MONO = GetParam() == pc::ADAPTER::MONO;
  // Each entry pairs a routine with the scan lines it should set. OFFCURSOR starts at 14 and ends
  // at 0, and a start below the end line leaves nothing to show.
  const struct {
    void (*SET)();
    uint8_t TOP, BOT;
  } SHAPES[] = {
      {ONCURSOR, uint8_t(MONO ? 12 : 6), uint8_t(MONO ? 13 : 7)},
      {HALFCURSOR, uint8_t(MONO ? 8 : 4), uint8_t(MONO ? 13 : 7)},
      {OFFCURSOR, 14, 0},
  };
  for (const auto& S : SHAPES) {
    S.SET();
    EXPECT_EQ(pc::CURSOR_START, S.TOP);
    EXPECT_EQ(pc::CURSOR_END, S.BOT);
    uint8_t COL, ROW, TOP, BOT;
    FINDCURSOR(COL, ROW, TOP, BOT);
    EXPECT_EQ(TOP, S.TOP);
    EXPECT_EQ(BOT, S.BOT);
    // Setting 0 and 0 in between makes sure that the following call really sets the shape, and
    // that the values are not just left over.
    SIZECURSOR(0, 0);
    SIZECURSOR(TOP, BOT);
    EXPECT_EQ(pc::CURSOR_START, S.TOP);
    EXPECT_EQ(pc::CURSOR_END, S.BOT);
  }
  // This holds because OFFCURSOR is the last entry of SHAPES; another order would leave a visible
  // cursor here.
  EXPECT_TRUE(harness::NOW().CURSOR_HIDDEN());
}

// ---- Temporary messages ---------------------------------------------------------

struct MESSAGE_CASE {
  int16_t COL, ROW;
  std::string TEXT;
};
// SHOW_MESSAGE takes no arguments, so the test passes the case through this variable and has to
// fill it before script::RUN.
MESSAGE_CASE SHOWN_CASE;

// Shows the message over the screen, and ends with the key it got as the
// exit code.
void SHOW_MESSAGE() {
  // KEY starts at 0, so an exit code equal to the typed key shows that TEMPMESSAGECH stored it.
  uint8_t KEY = 0;
  TEMPMESSAGECH(SHOWN_CASE.COL, SHOWN_CASE.ROW, 14, 4, SHOWN_CASE.TEXT, KEY);
  console::HALT(KEY);
}

// The alphabet starts again after z, so LETTERS(28) ends in "zab". Neighbouring letters differ,
// which exposes text shifted by one cell.
std::string LETTERS(int N) {
  std::string S;
  for (int I = 0; I < N; ++I) S += char('a' + I % 26);
  return S;
}

// While the key is awaited the message covers exactly its cells; after it,
// every cell is as it was.
TEST_P(Adapters, MessageShowsThenPutsBackWhatItCovered) {
  // SHOWN is the number of cells the message may cover. The cases are a full last row up to the
  // final cell of the page, 100 letters cut to 80, a text that runs on into the next row, and a
  // short one.
  const struct {
    MESSAGE_CASE M;
    int SHOWN;
  } CASES[] = {
      {{1, 25, LETTERS(80)}, 80},
      {{1, 10, LETTERS(100)}, 80},
      {{70, 5, LETTERS(20)}, 20},
      {{30, 12, "Not a number"}, 12},
  };
  const script::SCREEN BEFORE = harness::NOW();
  for (const auto& C : CASES) {
    SHOWN_CASE = C.M;
    // The picture is queued ahead of the key, so it is taken while the message is still waiting.
    script::SNAPSHOT("shown");
    script::TYPE("k");
    const script::RESULT R = script::RUN(SHOW_MESSAGE);
    EXPECT_EQ(R.EXIT_CODE, 'k');
    const script::SCREEN* S = R.SHOT("shown");
    ASSERT_NE(S, nullptr);
    // START is the cell index counted from 0. For column 70 of row 5 it is 4 * 80 + 69 = 389, so
    // 20 letters cover 389 to 408, and 408 is column 9 of row 6.
    const int START = (C.M.ROW - 1) * 80 + C.M.COL - 1;
    for (int I = 0; I < 2000; ++I) {
      const int COL = I % 80 + 1, ROW = I / 80 + 1;
      const bool COVERED = I >= START && I < START + C.SHOWN;
      // TEXT is indexed only for covered cells, where I - START lies between 0 and SHOWN - 1.
      const uint8_t CH = COVERED ? uint8_t(C.M.TEXT[size_t(I - START)]) : BEFORE.CODE(COL, ROW);
      const uint8_t AT = COVERED ? 0x4E : BEFORE.ATTRIBUTE(COL, ROW);
      ASSERT_EQ(S->CODE(COL, ROW), CH) << COL << "," << ROW;
      ASSERT_EQ(S->ATTRIBUTE(COL, ROW), AT) << COL << "," << ROW;
    }
    EXPECT_TRUE(SAME_SCREEN(BEFORE, R.FINAL)) << C.M.COL << "," << C.M.ROW;
  }
}

TEST_F(Win, MessageReturnsTheKeyAndLeavesTheCursor) {
  // Position and shape are both moved away from their start-up values, so a message that reset the
  // cursor to its defaults would be noticed.
  GOTOXY(33, 4);
  HALFCURSOR();
  // An old code is left in W_ERROR to show that a successful message clears it.
  W_ERROR = 5;
  const script::SCREEN BEFORE = harness::NOW();
  script::TYPE("y");
  uint8_t KEY = 0;
  TEMPMESSAGECH(20, 25, 15, 4, "Press a key", KEY);
  EXPECT_EQ(KEY, 'y');
  EXPECT_EQ(W_ERROR, 0);
  const script::SCREEN S = harness::NOW();
  EXPECT_TRUE(SAME_SCREEN(BEFORE, S));
  EXPECT_EQ(S.CURSOR_COL, 33);
  EXPECT_EQ(S.CURSOR_ROW, 4);
  EXPECT_EQ(S.CURSOR_START, 4);
  EXPECT_EQ(S.CURSOR_END, 7);
}

TEST_P(Adapters, EmptyMessageOnlyWaitsForAKey) {
  const script::SCREEN BEFORE = harness::NOW();
  script::TYPE("\r");
  // The count begins after the picture and is checked before the next one. Zero means that an
  // empty text causes no save, no write and no restore.
  pc::DISPLAY_ACCESSES = 0;
  uint8_t KEY = 0;
  TEMPMESSAGECH(1, 1, 15, 4, "", KEY);
  EXPECT_EQ(KEY, '\r');
  EXPECT_EQ(pc::DISPLAY_ACCESSES, 0u);
  // The key has been taken from the queue, so the call did wait for input and did not return
  // early.
  EXPECT_EQ(script::PENDING(), 0);
  EXPECT_TRUE(SAME_SCREEN(BEFORE, harness::NOW()));
}

TEST_F(Win, NoMessageWhileAVirtualScreenIsActive) {
  ACTIVEVSCREEN = 1;
  // If code 11 went through the error routine, this setting would end the program; the call has to
  // come back with W_ERROR set.
  W_FATAL = true;
  const script::SCREEN BEFORE = harness::NOW();
  script::TYPE("k");
  // The start value differs from the queued k, so an untouched KEY can be told from one that was
  // read. The key must also remain in the queue.
  uint8_t KEY = 'q';
  TEMPMESSAGECH(1, 1, 15, 4, "Hello", KEY);
  EXPECT_EQ(W_ERROR, 11);
  EXPECT_EQ(KEY, 'q');
  EXPECT_EQ(script::PENDING(), 1);
  EXPECT_TRUE(SAME_SCREEN(BEFORE, harness::NOW()));
}

}   // namespace
