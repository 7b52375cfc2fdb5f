// The example program on the library, run whole on the scripted console:
// the window, the question, a refused answer, the answer shown, the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/pc.h"
#include "console/script/script.h"
#include "examples/ask_number/ask_number.h"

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

}   // namespace
