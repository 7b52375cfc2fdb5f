// The example on a real terminal.
#include "console/pc.h"
#include "console/terminal/terminal.h"
#include "menu.h"

int main() {
  if (!terminal::OPEN()) return 1;
  pc::POWER_ON();
  MENU::MAIN();
}
