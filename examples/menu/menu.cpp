#include "menu.h"

#include <cstdint>
#include <string>

#include <ttt5/console/console.h>
#include <ttt5/ui/fastttt5.h>
#include <ttt5/ui/keyttt5.h>
#include <ttt5/ui/readttt5.h>
#include <ttt5/ui/ttt5.h>
#include <ttt5/ui/winttt5.h>

namespace MENU {

using namespace KEYTTT5;

constexpr uint8_t BLACK = 0, BLUE = 1, CYAN = 3, WHITE = 15, YELLOW = 14;
const std::string ITEMS[] = {"Coffee", "Tea", "Cocoa", "Water"};
constexpr int COUNT = 4;
constexpr uint8_t FIRST_ROW = 9, QUESTION_ROW = 14;

// One item on its row: the chosen one marked and in black on cyan.
void DRAW_ITEM(int I, bool CHOSEN) {
  const std::string TEXT = (CHOSEN ? "\x10 " : "  ") + ITEMS[I] + std::string(8 - ITEMS[I].size(), ' ');
  FASTTTT5::WRITEAT(35, uint8_t(FIRST_ROW + I), CHOSEN ? BLACK : WHITE, CHOSEN ? CYAN : BLUE, TEXT);
}

// The item chosen: Up and Down (or the pointer moved) move the mark, Enter
// (or the left button) takes it.
int CHOOSE(int I) {
  for (;;) {
    const uint8_t K = GETKEY();
    if (K == KEY_ENTER || K == MOUSE_LEFT_BUTTON) return I;
    const int NEXT = (K == KEY_UP || K == MOUSE_UP)       ? (I + COUNT - 1) % COUNT
                     : (K == KEY_DOWN || K == MOUSE_DOWN) ? (I + 1) % COUNT
                                                          : I;
    DRAW_ITEM(I, false);
    DRAW_ITEM(NEXT, true);
    I = NEXT;
  }
}

void MAIN() {
  TTT5::START_UP();
  WINTTT5::OFFCURSOR();
  console::CLRSCR();
  // A double-framed window with a shadow, saving what it covers.
  WINTTT5::MKWIN(25, 6, 55, 16, WHITE, BLUE, 7);
  FASTTTT5::WRITECENTER(7, YELLOW, BLUE, "What will you drink?");
  for (int I = 0; I < COUNT; ++I) DRAW_ITEM(I, I == 0);
  // The question's prompt in the window's colours (the field keeps its own).
  READTTT5::RTTT.PFCOL = WHITE;
  READTTT5::RTTT.PBCOL = BLUE;
  int I = 0;
  bool SURE = false;
  while (!SURE) {
    I = CHOOSE(I);
    SURE = true;
    // No box; the prompt runs straight into the one-place field.
    READTTT5::READ_YN(29, QUESTION_ROW, ITEMS[I] + ", is that right? ", 0, SURE);
    FASTTTT5::CLEARTEXT(26, QUESTION_ROW, 54, QUESTION_ROW, WHITE, BLUE);
  }
  FASTTTT5::WRITECENTER(QUESTION_ROW, YELLOW, BLUE, ITEMS[I] + " coming up.");
  FASTTTT5::WRITECENTER(15, WHITE, BLUE, "Press any key");
  GETKEY();
  console::CLRSCR();
  WINTTT5::ONCURSOR();
  console::HALT(0);
}

}   // namespace MENU
