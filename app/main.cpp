// The program's entry: the emulated PC runs on the real terminal.
#include "app/pay.h"
#include "console/pc.h"
#include "console/terminal/terminal.h"

int main() {
  if (!terminal::OPEN()) return 1;
  pc::POWER_ON();
  PAY::MAIN();
}
