// The example on a real terminal.
#include <ttt5/console/pc.h>
#include <ttt5/console/terminal/terminal.h>
#include "menu.h"

int main() {
  if (!terminal::OPEN()) return 1;
  pc::POWER_ON();
  MENU::MAIN();
}
