// The example on a real terminal.
#include "ask_number.h"
#include "console/pc.h"
#include "console/terminal/terminal.h"

int main() {
  if (!terminal::OPEN()) return 1;
  pc::POWER_ON();
  ASK_NUMBER::MAIN();
}
