// Keyboard and mouse: one reader for keys and mouse actions with idle and
// key-pressed hooks, and a wait that a key can cut short.
//
// GETKEY returns one 8-bit code for every key and mouse action:
// - a plain key its character: Enter 13, Esc 27, BackSpace 8, Tab 9, the
//   space 32, Ctrl-A to Ctrl-Z 1-26, printable characters as they are;
// - an extended key (arrows, Home, End, PgUp, PgDn, Ins, Del, function keys,
//   Alt with a letter or digit) its BIOS scan code plus 128, a code of
//   143-255 (scan codes 128-140, the keys of the enhanced keyboard beyond
//   Alt-8, fold onto 134-146 instead: the scan code plus 6);
// - a mouse action a code of 128-133.
// Every code that has a key of its own is named below (KEY_..., MOUSE_...).
// Some codes are shared: Ctrl-F11, Ctrl-F12, Alt-F11 and Alt-F12 give the
// codes of Shift-Tab, Alt-Q, Alt-W and Alt-E, and a character of 128-255
// typed with Alt and the keypad digits gives its own value, which a mouse
// code or an extended key may also have. Extended keys with no code (Alt
// with BackSpace or Enter, Ctrl with the arrows, ...) are skipped: GETKEY
// returns the next key instead. GETKEY never returns 0.
//
// ncurses' curses.h defines macros of some of these names (KEY_LEFT,
// KEY_ENTER, ...): a file that uses these names must not include it.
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

// The buttons GET_MOUSE_ACTION reports: none, left alone, right alone, both.
enum BUTTON : uint8_t { NOB = 0, LEFTB = 1, RIGHTB = 2, BOTHB = 3 };

// ---- The codes GETKEY returns ----------------------------------------------

// Plain keys: their characters.
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t KEY_SPACE = 32;

// Extended keys: the scan code plus 128.
constexpr uint8_t KEY_SHIFT_TAB = 143;   // scan code 15
constexpr uint8_t KEY_HOME = 199;        // 71
constexpr uint8_t KEY_UP = 200;          // 72
constexpr uint8_t KEY_PGUP = 201;        // 73
constexpr uint8_t KEY_LEFT = 203;        // 75
constexpr uint8_t KEY_RIGHT = 205;       // 77
constexpr uint8_t KEY_END = 207;         // 79
constexpr uint8_t KEY_DOWN = 208;        // 80
constexpr uint8_t KEY_PGDN = 209;        // 81
constexpr uint8_t KEY_INS = 210;         // 82
constexpr uint8_t KEY_DEL = 211;         // 83

// F1-F10 are 187-196, one after the other; Shift-F1-F10 212-221, Ctrl-F1-F10
// 222-231, Alt-F1-F10 232-241 likewise. F11 and F12 are 139 and 140,
// Shift-F11 and Shift-F12 141 and 142.
constexpr uint8_t KEY_F1 = 187, KEY_F2 = 188, KEY_F3 = 189, KEY_F4 = 190, KEY_F5 = 191;
constexpr uint8_t KEY_F6 = 192, KEY_F7 = 193, KEY_F8 = 194, KEY_F9 = 195, KEY_F10 = 196;
constexpr uint8_t KEY_F11 = 139, KEY_F12 = 140;
constexpr uint8_t KEY_SHIFT_F1 = 212;   // .. Shift-F10 221
constexpr uint8_t KEY_CTRL_F1 = 222;    // .. Ctrl-F10 231
constexpr uint8_t KEY_ALT_F1 = 232;     // .. Alt-F10 241

// Ctrl with cursor keys.
constexpr uint8_t KEY_CTRL_LEFT = 243, KEY_CTRL_RIGHT = 244;
constexpr uint8_t KEY_CTRL_HOME = 247, KEY_CTRL_END = 245;
constexpr uint8_t KEY_CTRL_PGUP = 138, KEY_CTRL_PGDN = 246;

// Alt with a letter: the letter key's scan code plus 128 (the keyboard's rows
// Q-P 144-153, A-L 158-166, Z-M 172-178).
constexpr uint8_t KEY_ALT_A = 158, KEY_ALT_B = 176, KEY_ALT_C = 174, KEY_ALT_D = 160, KEY_ALT_E = 146;
constexpr uint8_t KEY_ALT_F = 161, KEY_ALT_G = 162, KEY_ALT_H = 163, KEY_ALT_I = 151, KEY_ALT_J = 164;
constexpr uint8_t KEY_ALT_K = 165, KEY_ALT_L = 166, KEY_ALT_M = 178, KEY_ALT_N = 177, KEY_ALT_O = 152;
constexpr uint8_t KEY_ALT_P = 153, KEY_ALT_Q = 144, KEY_ALT_R = 147, KEY_ALT_S = 159, KEY_ALT_T = 148;
constexpr uint8_t KEY_ALT_U = 150, KEY_ALT_V = 175, KEY_ALT_W = 145, KEY_ALT_X = 173, KEY_ALT_Y = 149;
constexpr uint8_t KEY_ALT_Z = 172;
// Alt with a digit: Alt-1 to Alt-8 are 248-255, Alt-9 134, Alt-0 135.
constexpr uint8_t KEY_ALT_1 = 248, KEY_ALT_9 = 134, KEY_ALT_0 = 135;

// Mouse actions. Before it waits, GETKEY puts the pointer on column 40, row
// 13 (read back from 0 as 39, 12) and measures motion against that cell:
// one row up gives MOUSE_UP, three rows down MOUSE_DOWN; with the default
// HORIZ_SENSITIVITY of 1, one column left gives MOUSE_LEFT, three columns
// right MOUSE_RIGHT. Each call gives at most one motion code, and motion
// wins over a button in the same moment. A button gives its code about
// every 200 ms while it is held; both buttons together give none.
constexpr uint8_t MOUSE_UP = 128;             // pointer moved up
constexpr uint8_t MOUSE_DOWN = 129;           // pointer moved down
constexpr uint8_t MOUSE_LEFT = 130;           // pointer moved left
constexpr uint8_t MOUSE_RIGHT = 131;          // pointer moved right
constexpr uint8_t MOUSE_RIGHT_BUTTON = 132;   // right button alone
constexpr uint8_t MOUSE_LEFT_BUTTON = 133;    // left button alone

// True when a mouse driver was found at start-up; GETKEY then reads the
// mouse as well as the keyboard. Set by START_UP only.
extern bool MOUSED;
// The dead zone across, in cells, measured from column 40 (counted from 0):
// MOUSE_RIGHT needs the pointer more than this many columns right of it,
// MOUSE_LEFT more than this many left of it. 1 after start-up when a mouse
// is present, else unused.
extern int16_t HORIZ_SENSITIVITY;
// The two hooks and the click; DEFAULT_SETTINGS sets them to do nothing.
extern KEY_HOOKS KTTT;

// Waits for the next key or mouse action and returns its code (see above).
// With a mouse, first puts the pointer back on the centre cell. Calls
// KTTT.IDLE_HOOK on every pass of the wait (a busy poll: no pause between
// passes), clicks after a key from the keyboard when KTTT.CLICK is set, and
// returns the code as KTTT.PRESSED_HOOK leaves it. A mouse action and a key
// at the same time: the mouse code is returned and the key waits for the
// next call. Allocates nothing.
uint8_t GETKEY();
// Waits MS milliseconds in steps of 100 ms, one step short: MS / 100 - 1
// steps, so 10000 waits 9.9 seconds and anything below 200 returns at once.
// A key ends the wait within a step and is taken through GETKEY (hooks and
// click included) and thrown away; mouse actions do not end it.
void DELAYKEY(int16_t MS);
// True when a mouse driver is present; it is then reset (pointer hidden,
// centred). START_UP calls it once and keeps the answer in MOUSED.
bool MOUSE_INSTALLED();
// The pointer's cell and buttons, straight from the driver. X (column) and
// Y (row) count FROM 0, unlike the rest of the library: the cell at column
// 1, row 1 reads as 0, 0, and the centre cell that GETKEY leaves it on as
// 39, 12. Call it only when MOUSED is true.
void GET_MOUSE_ACTION(BUTTON& B, int16_t& X, int16_t& Y);
// Puts the pointer on column X, row Y, both FROM 1 as elsewhere in the
// library (so GET_MOUSE_ACTION then reads X - 1, Y - 1). Only when MOUSED.
void MOVE_MOUSE(int16_t X, int16_t Y);
// KTTT back to its defaults: no idle hook, no pressed hook, no click.
void DEFAULT_SETTINGS();
// The default hooks: they do nothing.
void NO_IDLE_HOOK();
void NO_PRESSED_HOOK(uint8_t& CH);
void START_UP();   // module start-up: mouse detection, then DEFAULT_SETTINGS

}   // namespace KEYTTT5
