// Keyboard and mouse: one reader for keys and mouse actions with idle and
// key-pressed hooks, and a wait that a key can cut short.
//
// GETKEY returns one code: a plain key its character, an extended key
// (arrows, function keys, Alt with a letter) a code of 134-255, a mouse
// action a code of 128-133 (named below). It waits, calling the idle hook
// each time round, and hands every code to the pressed hook before
// returning it. DELAYKEY(ms) waits in 100 ms steps that a key ends (and
// takes): one step short of MS, so 10000 waits 9.9 seconds.
#pragma once
#include <cstdint>

namespace KEYTTT5 {

using KEY_IDLE_TYPE = void (*)();
using KEY_PRESSED_TYPE = void (*)(uint8_t& CH);

struct KEY_HOOKS {
  KEY_IDLE_TYPE IDLE_HOOK;         // called on every pass of GETKEY's wait
  KEY_PRESSED_TYPE PRESSED_HOOK;   // may change the code GETKEY returns
  bool CLICK;                      // a click after each key read from the keyboard
};

enum BUTTON : uint8_t { NOB = 0, LEFTB = 1, RIGHTB = 2, BOTHB = 3 };

// The codes GETKEY gives for mouse actions.
constexpr uint8_t MOUSE_UP = 128;             // pointer moved up
constexpr uint8_t MOUSE_DOWN = 129;           // pointer moved down
constexpr uint8_t MOUSE_LEFT = 130;           // pointer moved left
constexpr uint8_t MOUSE_RIGHT = 131;          // pointer moved right
constexpr uint8_t MOUSE_RIGHT_BUTTON = 132;   // right button alone
constexpr uint8_t MOUSE_LEFT_BUTTON = 133;    // left button alone

extern bool MOUSED;
extern int16_t HORIZ_SENSITIVITY;
extern KEY_HOOKS KTTT;

// The next key or mouse code: plain keys keep their character, extended keys
// fold into 134-255, mouse actions are 128-133.
uint8_t GETKEY();
// Waits in 100 ms steps; a key ends the wait and is consumed.
void DELAYKEY(int16_t MS);
bool MOUSE_INSTALLED();
void GET_MOUSE_ACTION(BUTTON& B, int16_t& X, int16_t& Y);
void MOVE_MOUSE(int16_t X, int16_t Y);
void DEFAULT_SETTINGS();
void NO_IDLE_HOOK();
void NO_PRESSED_HOOK(uint8_t& CH);
void START_UP();   // module start-up: mouse detection, then DEFAULT_SETTINGS

}   // namespace KEYTTT5
