// The example programs on the library, run whole on the scripted console:
// the window, the question, a refused answer, the answer shown, the end;
// the menu moved by keys and the mouse, chosen, confirmed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/script/script.h"
#include "examples/ask_number/ask_number.h"
#include "examples/menu/menu.h"
#include "ui/keyttt5.h"

namespace {

void PROGRAM() { ASK_NUMBER::MAIN(); }

bool SHOWS(const script::SCREEN& S, const std::string& TEXT) {
  for (int ROW = 1; ROW <= 25; ++ROW)
    if (S.TEXT(ROW).find(TEXT) != std::string::npos) return true;
  return false;
}

TEST(Example, AsksANumberAndShowsTheAnswer) {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET();
  script::SNAPSHOT("question");
  script::TYPE("25\r");   // above the field's range: refused with a message
  script::SNAPSHOT("refused");
  script::TYPE("x");   // the message goes; the field is edited again
  script::TYPE("\b\b7\r");
  script::SNAPSHOT("answer");
  script::TYPE("x");
  const script::RESULT R = script::RUN(PROGRAM);
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN* Q = R.SHOT("question");
  const script::SCREEN* E = R.SHOT("refused");
  const script::SCREEN* A = R.SHOT("answer");
  ASSERT_TRUE(Q && E && A);
  EXPECT_TRUE(SHOWS(*Q, "How many cups of coffee today?"));
  EXPECT_EQ(Q->CODE(15, 6), 201) << "the window's double-line corner";
  EXPECT_EQ(Q->ATTRIBUTE(40, 8) & 0x70, 0x10) << "a blue window";
  EXPECT_TRUE(SHOWS(*E, "range 0 to 20"));
  EXPECT_TRUE(SHOWS(*A, "That makes 7 cups."));
  EXPECT_FALSE(R.TONES.empty()) << "the refused answer beeps";
}

// Refused a terminal, the example says so in its own name: the library's
// front end names the program it runs in.
TEST(Example, NamesItselfWhenRefusedATerminal) {
  FILE* P = popen(ASK_NUMBER_BINARY " </dev/null 2>&1", "r");
  ASSERT_NE(P, nullptr);
  std::string OUT;
  char BUF[256];
  for (size_t N; (N = fread(BUF, 1, sizeof BUF, P)) > 0;) OUT.append(BUF, N);
  const int STATUS = pclose(P);
  EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 1) << STATUS;
  EXPECT_EQ(OUT, "ask_number: standard input and output must be a terminal\n");
}

void MENU_PROGRAM() { MENU::MAIN(); }

// The cells of a rectangle as lines of text, the frame, shadow, mark and
// empty-place characters drawn in ASCII so that a picture can be written
// out in the test.
std::vector<std::string> PICTURE(const script::SCREEN& S, int COL, int ROW, int WIDTH, int HEIGHT) {
  std::vector<std::string> LINES;
  for (int R = ROW; R < ROW + HEIGHT; ++R) {
    std::string LINE;
    for (int C = COL; C < COL + WIDTH; ++C) {
      switch (S.CODE(C, R)) {
        case 201:
        case 187:
        case 200:
        case 188: LINE += '+'; break;
        case 205: LINE += '='; break;
        case 186: LINE += '|'; break;
        case 219: LINE += '#'; break;
        case 16: LINE += '>'; break;
        default: LINE += S.CH(C, R);
      }
    }
    LINES.push_back(LINE);
  }
  return LINES;
}

TEST(Example, MenuMovedByKeysAndMouseThenConfirmed) {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET(true);
  script::SNAPSHOT("menu");
  script::EXTENDED(80);   // Down, Down: Cocoa
  script::EXTENDED(80);
  script::MOUSE_MOVE(0, -1);   // the pointer up a row: Tea
  script::SNAPSHOT("moved");
  script::CLICK(1);   // the left button takes it
  script::SNAPSHOT("asked");
  script::TYPE("n");      // not that one: the menu again
  script::EXTENDED(72);   // Up: Coffee
  script::TYPE("\r");     // Enter takes it
  script::TYPE("\r");     // and Enter the Y shown
  script::SNAPSHOT("done");
  script::TYPE("x");
  const script::RESULT R = script::RUN(MENU_PROGRAM);
  ASSERT_EQ(R.EXIT_CODE, 0);
  const script::SCREEN *M = R.SHOT("menu"), *V = R.SHOT("moved"), *Q = R.SHOT("asked"), *D = R.SHOT("done");
  ASSERT_TRUE(M && V && Q && D);
  // The window and its shadow to the lower left.
  const std::vector<std::string> MENU_SHOWN = {
      " +=============================+", "#|    What will you drink?     |",
      "#|                             |", "#|         > Coffee            |",
      "#|           Tea               |", "#|           Cocoa             |",
      "#|           Water             |", "#|                             |",
      "#|                             |", "#|                             |",
      "#+=============================+", "##############################  ",
  };
  EXPECT_EQ(PICTURE(*M, 24, 6, 32, 12), MENU_SHOWN);
  EXPECT_EQ(M->ATTRIBUTE(35, 9), 0x30) << "the mark in black on cyan";
  EXPECT_EQ(M->ATTRIBUTE(35, 10), 0x1F) << "the others in white on blue";
  const std::vector<std::string> MOVED = {"  Coffee  ", "> Tea     ", "  Cocoa   ", "  Water   "};
  EXPECT_EQ(PICTURE(*V, 35, 9, 10, 4), MOVED);
  // The question straight before its field, in the window's colours.
  EXPECT_EQ(Q->TEXT(29, 14, 21), "Tea, is that right? Y");
  EXPECT_EQ(Q->ATTRIBUTE(29, 14), 0x1F) << "the prompt in the window's colours";
  EXPECT_EQ(Q->ATTRIBUTE(49, 14), 0x70) << "the field in its own";
  EXPECT_NE(D->TEXT(14).find("Coffee coming up."), std::string::npos);
  EXPECT_EQ(D->TEXT(29, 14, 20).find("right?"), std::string::npos) << "the question cleared";
}

}   // namespace
