// Keyboard and mouse: GETKEY folds plain keys, extended keys and mouse
// actions into one stream of 8-bit codes; DELAYKEY waits in 100 ms steps
// and ends early when a key is pressed.
#include "ui/keyttt5.h"

#include "console/console.h"
#include "console/pc.h"

namespace KEYTTT5 {

bool MOUSED = false;
int16_t HORIZ_SENSITIVITY = 0;   // set at start-up only when a mouse is present
KEY_HOOKS KTTT = {NO_IDLE_HOOK, NO_PRESSED_HOOK, false};

namespace {

constexpr uint8_t MOUSE_INT = 0x33;

// The centre cell GETKEY puts the pointer on before it waits; motion is
// measured from it.
constexpr int16_t CENTRE_COL = 40;
constexpr int16_t CENTRE_ROW = 13;

// Time given to the user to let go of a button before its presses are counted away.
constexpr int32_t BUTTON_PAUSE_MS = 200;

// The code of an extended key with scan code S, or 0 when the key has none.
// Scan codes 128-140 (the keys of the enhanced keyboard beyond Alt-8) fold
// onto 134-146; the last four of them share their codes with Shift-Tab and
// Alt-Q, Alt-W, Alt-E.
uint8_t EXTENDED_CODE(uint8_t S) {
  if (S == 15) return 143;      // Shift-Tab
  if ((S >= 16 && S <= 25) ||   // Alt-Q .. Alt-P
      (S >= 30 && S <= 38) ||   // Alt-A .. Alt-L
      (S >= 44 && S <= 50) ||   // Alt-Z .. Alt-M
      (S >= 59 && S <= 68) ||   // F1 .. F10
      (S >= 71 && S <= 73) ||   // Home, Up, PgUp
      S == 75 || S == 77 ||     // Left, Right
      (S >= 79 && S <= 127))    // End .. Alt-8
    return uint8_t(S + 128);
  if (S >= 128 && S <= 140) return uint8_t(S + 6);   // Alt-9 .. Alt-F12
  return 0;
}

// Asks the driver for a button's press count until it reports none left.
void DRAIN_PRESSES(uint16_t WHICH) {
  for (;;) {
    pc::REGISTERS R{};
    R.AX = 5;
    R.BX = WHICH;
    pc::INTR(MOUSE_INT, R);
    if (R.BX == 0) return;
  }
}

// One pass over the mouse: the code it gives, or 0 for none.
uint8_t MOUSE_CODE() {
  BUTTON B = NOB;
  int16_t X = 0, Y = 0;
  GET_MOUSE_ACTION(B, X, Y);
  uint8_t CODE = 0;
  if (B == LEFTB) {
    CODE = MOUSE_LEFT_BUTTON;
    console::DELAY(BUTTON_PAUSE_MS);
    DRAIN_PRESSES(0);
  } else if (B == RIGHTB) {
    CODE = MOUSE_RIGHT_BUTTON;
    console::DELAY(BUTTON_PAUSE_MS);
    DRAIN_PRESSES(1);
  }
  // Motion beyond the dead zone wins over a button of the same pass.
  if (int16_t(Y - CENTRE_ROW) > 1)
    CODE = MOUSE_DOWN;
  else if (int16_t(CENTRE_ROW - Y) > 1)
    CODE = MOUSE_UP;
  else if (int16_t(X - CENTRE_COL) > HORIZ_SENSITIVITY)
    CODE = MOUSE_RIGHT;
  else if (int16_t(CENTRE_COL - X) > HORIZ_SENSITIVITY)
    CODE = MOUSE_LEFT;
  return CODE;
}

// A short tick from the speaker for a key read.
void KEY_CLICK() {
  console::SOUND(1000);
  console::SOUND(50);
  console::DELAY(5);
  console::NOSOUND();
}

// One read from the keyboard, with its click when clicks are on.
uint8_t READ_CLICKED() {
  const uint8_t C = console::READKEY();
  if (KTTT.CLICK) KEY_CLICK();
  return C;
}

}   // namespace

void NO_IDLE_HOOK() {}

void NO_PRESSED_HOOK(uint8_t&) {}

void DEFAULT_SETTINGS() {
  KTTT.IDLE_HOOK = NO_IDLE_HOOK;
  KTTT.PRESSED_HOOK = NO_PRESSED_HOOK;
  KTTT.CLICK = false;
}

bool MOUSE_INSTALLED() {
  // No handler in the vector table: no driver, and nothing to call.
  if (pc::PEEKW(0x0000, 0x00CC) == 0) return false;
  pc::REGISTERS R{};
  R.AX = 0;
  pc::INTR(MOUSE_INT, R);
  return R.AX != 0;
}

void GET_MOUSE_ACTION(BUTTON& B, int16_t& X, int16_t& Y) {
  pc::REGISTERS R{};
  R.AX = 3;
  pc::INTR(MOUSE_INT, R);
  switch (R.BX & 3) {
    case 0: B = NOB; break;
    case 1: B = LEFTB; break;
    case 2: B = RIGHTB; break;
    default: B = BOTHB; break;
  }
  X = int16_t(R.CX / 8);
  Y = int16_t(R.DX / 8);
}

void MOVE_MOUSE(int16_t X, int16_t Y) {
  // The last driver unit of the cell, so that it reads back as X-1, Y-1.
  pc::REGISTERS R{};
  R.AX = 4;
  R.CX = uint16_t(uint16_t(X) * 8u - 1u);
  R.DX = uint16_t(uint16_t(Y) * 8u - 1u);
  pc::INTR(MOUSE_INT, R);
}

uint8_t GETKEY() {
  if (MOUSED) MOVE_MOUSE(CENTRE_COL, CENTRE_ROW);

  uint8_t CODE = 0;
  for (;;) {
    KTTT.IDLE_HOOK();
    if (MOUSED) CODE = MOUSE_CODE();
    // A mouse code ends the wait without a look at the keyboard.
    if (CODE != 0 || console::KEYPRESSED()) break;
  }

  // A mouse code leaves a waiting key for the next call.
  if (CODE == 0) {
    for (;;) {
      const uint8_t C = READ_CLICKED();
      if (C != 0) {
        CODE = C;
        break;
      }
      // Both halves of an extended key are always read; one the table does
      // not know is dropped and the next key read in its place.
      CODE = EXTENDED_CODE(console::READKEY());
      if (CODE != 0) break;
    }
  }

  KTTT.PRESSED_HOOK(CODE);
  return CODE;
}

void DELAYKEY(int16_t MS) {
  int16_t I = 1;
  const int16_t STEPS = int16_t(MS / 100);
  while (I < STEPS) {
    console::DELAY(100);
    ++I;
    if (console::KEYPRESSED()) {
      I = 32767;
      (void)GETKEY();
    }
  }
}

void START_UP() {
  MOUSED = MOUSE_INSTALLED();
  if (MOUSED) HORIZ_SENSITIVITY = 1;
  DEFAULT_SETTINGS();
}

}   // namespace KEYTTT5
