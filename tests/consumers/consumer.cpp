// A program of somebody else's on the library, the same for each way of
// pulling it in: a framed window with a greeting, run on the scripted front
// end and read back, and the library's version. The terminal front end is
// linked too (started only with --terminal), so that its dependencies show
// at link time.
#include <cstdio>
#include <cstring>
#include <string>

#include <ttt5/console/console.h>
#include <ttt5/console/pc.h>
#include <ttt5/console/script/script.h>
#include <ttt5/console/terminal/terminal.h>
#include <ttt5/ui/fastttt5.h>
#include <ttt5/ui/keyttt5.h>
#include <ttt5/ui/ttt5.h>
#include <ttt5/ui/winttt5.h>
#include <ttt5/version.h>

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
  // The library it runs with is the one it was compiled against.
  const bool SAME_VERSION = std::strcmp(TTT5::VERSION(), TTT5_VERSION) == 0;
  std::printf("exit code %d, greeting %s, library %s (compiled against %s)\n", R.EXIT_CODE,
              SHOWN ? "shown" : "not shown", TTT5::VERSION(), TTT5_VERSION);
  return R.EXIT_CODE == 3 && SHOWN && SAME_VERSION ? 0 : 1;
}
