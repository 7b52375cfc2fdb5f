#include "ask_number.h"

#include <cstdint>

#include <ttt5/console/console.h>
#include <ttt5/ui/fastttt5.h>
#include <ttt5/ui/keyttt5.h>
#include <ttt5/ui/readttt5.h>
#include <ttt5/ui/strnttt5.h>
#include <ttt5/ui/ttt5.h>
#include <ttt5/ui/winttt5.h>

namespace ASK_NUMBER {

constexpr uint8_t WHITE = 15, BLUE = 1, YELLOW = 14;

void MAIN() {
  TTT5::START_UP();
  WINTTT5::OFFCURSOR();
  console::TEXTBACKGROUND(BLUE);
  console::TEXTCOLOR(WHITE);
  console::CLRSCR();
  // A double-framed window with a shadow, saving what it covers.
  WINTTT5::MKWIN(15, 6, 65, 16, WHITE, BLUE, 7);
  FASTTTT5::WRITECENTER(8, YELLOW, BLUE, "How many cups of coffee today?");
  int16_t CUPS = 0;
  // A boxed field of 3 at column 39, row 10; only 0 to 20 are taken.
  READTTT5::READ_INT(39, 10, 3, "", 1, CUPS, 0, 20);
  FASTTTT5::WRITECENTER(13, WHITE, BLUE, "That makes " + STRNTTT5::INT_TO_STR(CUPS) + " cups.");
  FASTTTT5::WRITECENTER(15, WHITE, BLUE, "Press any key");
  KEYTTT5::GETKEY();
  console::CLRSCR();
  WINTTT5::ONCURSOR();
  console::HALT(0);
}

}   // namespace ASK_NUMBER
