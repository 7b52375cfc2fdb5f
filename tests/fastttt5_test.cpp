// Direct screen output and boxes, on all three adapters.
#include <gtest/gtest.h>

#include "console/pc_internal.h"
#include "tests/harness.h"
#include "ui/fastttt5.h"

namespace {

using namespace FASTTTT5;
using harness::ALL_ADAPTERS;
using harness::POWER_UP;

script::SCREEN NOW() { return script::SCREEN_NOW(); }

TEST(FASTTTT5, AttrOrsWithoutMasking) {
  struct CASE {
    uint8_t F, B, WANT;
  } CASES[] = {{15, 1, 0x1F}, {14, 4, 0x4E}, {0, 0, 0x00}, {7, 9, 0x97}, {20, 1, 0x14}, {1, 16, 0x01}};
  for (const CASE& C : CASES) EXPECT_EQ(ATTR(C.F, C.B), C.WANT) << int(C.F) << "," << int(C.B);
}

TEST(FASTTTT5, Replicate) {
  EXPECT_EQ(REPLICATE(0, 'x'), "");
  EXPECT_EQ(REPLICATE(80, '-'), std::string(80, '-'));
  EXPECT_EQ(REPLICATE(81, '-'), "-");
  EXPECT_EQ(REPLICATE(255, '-'), "-");
  EXPECT_EQ(REPLICATE(uint8_t(-1), '#'), "#");   // a negative width arrives as 255
}

TEST(FASTTTT5, StartUpFindsTheBufferAndSnow) {
  struct CASE {
    pc::ADAPTER A;
    uint16_t BASE;
    bool SNOW;
  } CASES[] = {{pc::ADAPTER::VGA, 0xB800, false},
               {pc::ADAPTER::EGA, 0xB800, false},   // found by the last probe alone
               {pc::ADAPTER::CGA, 0xB800, true},
               {pc::ADAPTER::MONO, 0xB000, false}};
  for (const CASE& C : CASES) {
    POWER_UP(C.A);
    EXPECT_EQ(BASEOFSCREEN, C.BASE);
    EXPECT_EQ(VSEG, C.BASE);
    EXPECT_EQ(VOFS, 0);
    EXPECT_EQ(SNOWPRONE, C.SNOW);
  }
}

TEST(FASTTTT5, WritersGiveTheSameCellsOnEveryAdapter) {
  for (pc::ADAPTER A : ALL_ADAPTERS) {
    SCOPED_TRACE(int(A));
    POWER_UP(A);
    FASTWRITE(79, 1, 0x1F, "abc");                 // wraps to the next row
    FASTWRITE(10, 5, 0x4E, "");                    // nothing
    WRITEAT(1, 3, 14, 4, std::string(100, 'w'));   // cut to 80
    FASTWRITE(5, 10, 0x2A, "colour");
    PLAINWRITE(5, 10, "PLAIN");   // keeps the attributes
    FILLATTR(5, 11, 0x70, 3);     // keeps the characters
    FILLATTR(5, 12, 0x70, 0);
    FASTWRITE(78, 25, 0x07, "edge");   // runs off the page: dropped
    FASTWRITE(0, 0, 0x07, "nowhere");
    const script::SCREEN S = NOW();
    EXPECT_EQ(S.TEXT(79, 1, 2), "ab");
    EXPECT_EQ(S.CH(1, 2), 'c');
    EXPECT_EQ(S.ATTRIBUTE(1, 2), 0x1F);
    EXPECT_EQ(S.TEXT(3), std::string(80, 'w'));
    EXPECT_EQ(S.CH(1, 4), ' ');
    EXPECT_EQ(S.ATTRIBUTE(80, 3), 0x4E);
    EXPECT_EQ(S.TEXT(5, 10, 6), "PLAINr");
    EXPECT_EQ(S.ATTRIBUTE(5, 10), 0x2A);
    EXPECT_EQ(S.CH(5, 11), ' ');
    EXPECT_EQ(S.ATTRIBUTE(5, 11), 0x70);
    EXPECT_EQ(S.ATTRIBUTE(8, 11), 0x07);
    EXPECT_EQ(S.ATTRIBUTE(5, 12), 0x07);
    EXPECT_EQ(S.TEXT(78, 25, 3), "edg");
    EXPECT_EQ(S.TEXT(1, 1, 7), "       ");
  }
}

TEST(FASTTTT5, SnowProneDisplayWaitsWithInterruptsDisabled) {
  POWER_UP(pc::ADAPTER::CGA);
  pc::DISPLAY_ACCESSES = pc::DISPLAY_ACCESSES_CLI = pc::DISPLAY_ACCESSES_TIMED = pc::RETRACE_READS = 0;
  WRITEAT(1, 1, 15, 1, "snow and more snow");
  PLAINWRITE(1, 2, "xy");
  FILLATTR(1, 3, 0x70, 2);
  EXPECT_EQ(pc::DISPLAY_ACCESSES, 22u);
  EXPECT_EQ(pc::DISPLAY_ACCESSES_CLI, 22u);
  EXPECT_EQ(pc::DISPLAY_ACCESSES_TIMED, 22u);   // each in a retrace it waited for
  EXPECT_GE(pc::RETRACE_READS, 8u);
  EXPECT_TRUE(pc::INTERRUPTS_ENABLED);

  POWER_UP(pc::ADAPTER::VGA);
  pc::RETRACE_READS = 0;
  WRITEAT(1, 1, 15, 1, "fast");
  EXPECT_EQ(pc::RETRACE_READS, 0u);
}

TEST(FASTTTT5, EveryTimedAccessWaitsForItsOwnRetrace) {
  POWER_UP(pc::ADAPTER::CGA);
  pc::DISPLAY_ACCESSES = pc::DISPLAY_ACCESSES_TIMED = 0;
  for (int I = 0; I < 50; ++I) STORE_CELL(CELL_OFFSET(1 + I, 5), 0x1F41);
  for (int I = 0; I < 50; ++I) READ_CELL(CELL_OFFSET(1 + I, 5));
  EXPECT_EQ(pc::DISPLAY_ACCESSES, 100u);
  EXPECT_EQ(pc::DISPLAY_ACCESSES_TIMED, 100u);
  // Without the wait, accesses meet the display at any moment.
  for (int I = 0; I < 10; ++I) pc::POKEW(VSEG, CELL_OFFSET(1 + I, 6), 0x1F42);
  EXPECT_EQ(pc::DISPLAY_ACCESSES_TIMED, 100u);
}

TEST(FASTTTT5, WriteCenterStartsAt40LessHalfTheLength) {
  struct CASE {
    int LEN, COL;
  } CASES[] = {{25, 28}, {24, 28}, {1, 40}, {79, 1}, {80, 1}, {2, 39}};
  for (const CASE& C : CASES) {
    POWER_UP();
    WRITECENTER(12, 15, 1, std::string(size_t(C.LEN), 'x'));
    const script::SCREEN S = NOW();
    EXPECT_EQ(S.CH(C.COL, 12), 'x') << C.LEN;
    if (C.COL > 1) {
      EXPECT_EQ(S.CH(C.COL - 1, 12), ' ') << C.LEN;
    }
    EXPECT_EQ(S.TEXT(C.COL, 12, C.LEN), std::string(size_t(C.LEN), 'x'));
  }
  POWER_UP();
  WRITECENTER(12, 15, 1, "");
  EXPECT_EQ(NOW().ATTRIBUTE(40, 12), 0x07);
}

TEST(FASTTTT5, ClearTextLimitsTheRightColumnAndSkipsEmptyRectangles) {
  POWER_UP();
  CLEARTEXT(75, 2, 100, 3, 0, 7);
  CLEARTEXT(1, 10, 5, 9, 0, 7);   // top below bottom
  const script::SCREEN S = NOW();
  EXPECT_EQ(S.ATTRIBUTE(75, 2), 0x70);
  EXPECT_EQ(S.ATTRIBUTE(80, 3), 0x70);
  EXPECT_EQ(S.ATTRIBUTE(1, 4), 0x07);   // nothing wrapped past column 80
  EXPECT_EQ(S.ATTRIBUTE(74, 2), 0x07);
  EXPECT_EQ(S.ATTRIBUTE(1, 9), 0x07);
  EXPECT_EQ(S.ATTRIBUTE(1, 10), 0x07);
}

// The six codes of each box style: the corners top-left, top-right,
// bottom-left and bottom-right, then the horizontal and the vertical line.
struct FRAME_CODES {
  int16_t STYLE;
  uint8_t TL, TR, BL, BR, H, V;
};

const FRAME_CODES FRAMES[] = {
    {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {3, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {4, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    // Any other style frames with the character of its low byte: a window's
    // shadow style given to BOX itself, and a style past 255.
    {'*', '*', '*', '*', '*', '*', '*'},
    {7, 7, 7, 7, 7, 7, 7},
    {0x100 + '#', '#', '#', '#', '#', '#', '#'},
};

TEST(FASTTTT5, BoxStylesDrawTheirSixCodes) {
  for (const FRAME_CODES& F : FRAMES) {
    SCOPED_TRACE(F.STYLE);
    POWER_UP();
    // Marks on the frame's cells, so that a frame of blanks shows as written.
    for (int ROW = 1; ROW <= 4; ++ROW)
      FASTWRITE(1, uint8_t(ROW), 0x07, ROW == 1 || ROW == 4 ? "xxxxxx" : "x....x");
    BOX(1, 1, 6, 4, 15, 1, F.STYLE);
    const script::SCREEN S = NOW();
    EXPECT_EQ(S.CODE(1, 1), F.TL) << "top-left";
    EXPECT_EQ(S.CODE(6, 1), F.TR) << "top-right";
    EXPECT_EQ(S.CODE(1, 4), F.BL) << "bottom-left";
    EXPECT_EQ(S.CODE(6, 4), F.BR) << "bottom-right";
    for (int COL = 2; COL <= 5; ++COL) {
      EXPECT_EQ(S.CODE(COL, 1), F.H) << "top edge, column " << COL;
      EXPECT_EQ(S.CODE(COL, 4), F.H) << "bottom edge, column " << COL;
    }
    for (int ROW = 2; ROW <= 3; ++ROW) {
      EXPECT_EQ(S.CODE(1, ROW), F.V) << "left edge, row " << ROW;
      EXPECT_EQ(S.CODE(6, ROW), F.V) << "right edge, row " << ROW;
      EXPECT_EQ(S.TEXT(2, ROW, 4), "....");   // BOX leaves the inside
    }
    // The frame in the box's colour, the inside in its own.
    for (int ROW = 1; ROW <= 4; ++ROW) {
      for (int COL = 1; COL <= 6; ++COL) {
        const bool FRAME = ROW == 1 || ROW == 4 || COL == 1 || COL == 6;
        EXPECT_EQ(S.ATTRIBUTE(COL, ROW), FRAME ? 0x1F : 0x07) << COL << "," << ROW;
      }
    }
  }
}

// The rows of a rectangle as text, each frame code shown as its own glyph
// so that a picture reads in the test and tells every code apart.
std::string PICTURE(int LEFT, int TOP, int RIGHT, int BOTTOM) {
  static const struct {
    uint8_t CODE;
    const char* GLYPH;
  } GLYPHS[] = {
      {0xDA, "┌"}, {0xBF, "┐"}, {0xC0, "└"}, {0xD9, "┘"}, {0xC4, "─"}, {0xB3, "│"}, {0xC9, "╔"},
      {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"}, {0xCD, "═"}, {0xBA, "║"}, {0xD6, "╓"}, {0xB7, "╖"},
      {0xD3, "╙"}, {0xBD, "╜"}, {0xD5, "╒"}, {0xB8, "╕"}, {0xD4, "╘"}, {0xBE, "╛"}, {0xDB, "█"},
  };
  const script::SCREEN S = NOW();
  std::string OUT;
  for (int R = TOP; R <= BOTTOM; ++R) {
    for (int C = LEFT; C <= RIGHT; ++C) {
      std::string CELL(1, S.CH(C, R));
      for (const auto& G : GLYPHS)
        if (G.CODE == S.CODE(C, R)) CELL = G.GLYPH;
      OUT += CELL;
    }
    OUT += '\n';
  }
  return OUT;
}

TEST(FASTTTT5, FilledBoxOfTheSplashWindow) {
  for (pc::ADAPTER A : ALL_ADAPTERS) {
    POWER_UP(A);
    FBOX(10, 8, 70, 18, 15, 1, 2);
    const script::SCREEN S = NOW();
    EXPECT_EQ(S.CODE(10, 8), 0xC9);
    EXPECT_EQ(S.CODE(70, 8), 0xBB);
    EXPECT_EQ(S.CODE(10, 18), 0xC8);
    EXPECT_EQ(S.CODE(70, 18), 0xBC);
    for (int C = 11; C <= 69; ++C) ASSERT_TRUE(S.CODE(C, 8) == 0xCD && S.CODE(C, 18) == 0xCD);
    for (int R = 9; R <= 17; ++R) {
      ASSERT_TRUE(S.CODE(10, R) == 0xBA && S.CODE(70, R) == 0xBA);
      for (int C = 11; C <= 69; ++C) ASSERT_TRUE(S.CH(C, R) == ' ' && S.ATTRIBUTE(C, R) == 0x1F);
    }
    EXPECT_EQ(S.ATTRIBUTE(9, 8), 0x07);
    EXPECT_EQ(S.ATTRIBUTE(71, 18), 0x07);
  }
}

TEST(FASTTTT5, NarrowBoxes) {
  POWER_UP();
  BOX(1, 1, 2, 2, 15, 1, 1);   // two wide, two high: corners only
  EXPECT_EQ(PICTURE(1, 1, 3, 2), "┌┐ \n└┘ \n");
  POWER_UP();
  BOX(5, 5, 9, 5, 15, 1, 2);   // one row: the bottom edge is drawn last
  EXPECT_EQ(PICTURE(5, 5, 9, 5), "╚═══╝\n");
  POWER_UP();
  FBOX(1, 1, 3, 3, 15, 1, 219);
  EXPECT_EQ(PICTURE(1, 1, 3, 3), "███\n█ █\n███\n");
}

}   // namespace
