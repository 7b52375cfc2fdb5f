// The real program in a pseudo-terminal shows, screen by screen, exactly the
// characters that the same session shows on the scripted console.
#include <gtest/gtest.h>

#include <string>

#include "app/pay.h"
#include "console/pc.h"
#include "console/script.h"
#include "console/term_glyphs.h"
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

std::string GLYPH(uint8_t CODE) {
  char BUF[4];
  return std::string(BUF, size_t(term_glyphs::UTF8(term_glyphs::UNICODE_OF(CODE), BUF)));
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
    for (int ROW = 0; ROW < 25; ++ROW) {
      std::string EXPECTED;
      for (int COL = 1; COL <= 80; ++COL) EXPECTED += GLYPH(SHOT->CODE(COL, ROW + 1));
      EXPECT_EQ(pty_harness::ROW_TEXT(R.SHOWN, ROW), EXPECTED) << "row " << ROW + 1;
    }
    EXPECT_EQ(R.SHOWN.CURSOR_VISIBLE, !SHOT->CURSOR_HIDDEN());
    if (!SHOT->CURSOR_HIDDEN()) {   // a hidden cursor may rest anywhere
      EXPECT_EQ(R.SHOWN.ROW, SHOT->CURSOR_ROW - 1);
      EXPECT_EQ(R.SHOWN.COL, SHOT->CURSOR_COL - 1);
    }
    EXPECT_EQ(R.SHOWN.ODD, 0) << R.SHOWN.ODD_WHAT;
    pty_harness::SEND(R, S.KEYS);
  }
  pty_harness::STOP(R);
}

}  // namespace
