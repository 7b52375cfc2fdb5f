// A program of somebody else's on the library, the same for each way of
// pulling it in: a framed window with a greeting, run on the scripted front
// end and read back. The terminal front end is linked too (started only
// with --terminal), so that its dependencies show at link time.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/pc.h"
#include "console/script/script.h"
#include "console/terminal/terminal.h"
#include "ui/fastttt5.h"
#include "ui/keyttt5.h"
#include "ui/ttt5.h"
#include "ui/winttt5.h"

namespace {
void GREET() {
  TTT5::START_UP();
  WINTTT5::MKWIN(20, 8, 60, 14, 15, 1, 1);
  FASTTTT5::WRITECENTER(11, 14, 1, "Hello from a consumer");
  KEYTTT5::GETKEY();
  console::HALT(3);
}
}   // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--terminal") == 0) {
    if (!terminal::OPEN()) return 1;
    pc::POWER_ON();
    GREET();
  }
  script::RESET();
  script::SNAPSHOT("greeting");
  script::TYPE("x");
  const script::RESULT R = script::RUN(GREET);
  const script::SCREEN* S = R.SHOT("greeting");
  const bool SHOWN = S && S->TEXT(11).find("Hello from a consumer") != std::string::npos;
  std::printf("exit code %d, greeting %s\n", R.EXIT_CODE, SHOWN ? "shown" : "not shown");
  return R.EXIT_CODE == 3 && SHOWN ? 0 : 1;
}
