// The example run whole on the scripted front end, without a terminal: the
// answer 7 typed, then a key. Exit code 0 when the program showed the
// answer and ended with 0.
#include <cstdio>
#include <string>

#include <ttt5/console/script/script.h>
#include "ask_number.h"

namespace {
void PROGRAM() { ASK_NUMBER::MAIN(); }
}   // namespace

int main() {
  script::RESET();
  script::TYPE("7\r");
  script::SNAPSHOT("answer");
  script::TYPE("x");
  const script::RESULT R = script::RUN(PROGRAM);
  const script::SCREEN* A = R.SHOT("answer");
  const bool SHOWN = A && A->TEXT(13).find("That makes 7 cups.") != std::string::npos;
  std::printf("exit code %d, answer %s\n", R.EXIT_CODE, SHOWN ? "shown" : "not shown");
  return R.EXIT_CODE == 0 && SHOWN ? 0 : 1;
}
