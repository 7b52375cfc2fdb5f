// Stand-in: the key reader is being built.
#include "ui/keyttt5.h"

#include "console/console.h"

namespace KEYTTT5 {

bool MOUSED = false;
int16_t HORIZ_SENSITIVITY = 0;
KEY_HOOKS KTTT = {NO_IDLE_HOOK, NO_PRESSED_HOOK, false};

void NO_IDLE_HOOK() {}
void NO_PRESSED_HOOK(uint8_t&) {}
void DEFAULT_SETTINGS() { KTTT = {NO_IDLE_HOOK, NO_PRESSED_HOOK, false}; }
bool MOUSE_INSTALLED() { return false; }
void GET_MOUSE_ACTION(BUTTON& B, int16_t& X, int16_t& Y) { B = NOB; X = Y = 0; }
void MOVE_MOUSE(int16_t, int16_t) {}
uint8_t GETKEY() { return console::READKEY(); }
void DELAYKEY(int16_t MS) { console::DELAY(MS); }
void START_UP() { DEFAULT_SETTINGS(); }

}  // namespace KEYTTT5
