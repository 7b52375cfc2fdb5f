// Key records of the Windows console turned into what a PC keyboard BIOS
// gives: (character, scan code), an extended key as character 0 and its
// scan code, with the Shift, Ctrl and Alt forms the BIOS has, and the
// character typed with Alt and the keypad's digits. Functions of the
// records' fields alone (and of the number being typed with Alt), so that
// they are tested on any system; the Win32 values they need are repeated
// here, for a file without windows.h.
#pragma once
#include <cstdint>

namespace windows_keys {

// The control-key state bits of a key record.
constexpr uint32_t RIGHT_ALT = 0x0001;
constexpr uint32_t LEFT_ALT = 0x0002;
constexpr uint32_t RIGHT_CTRL = 0x0004;
constexpr uint32_t LEFT_CTRL = 0x0008;
constexpr uint32_t SHIFT = 0x0010;
constexpr uint32_t NUMLOCK = 0x0020;
constexpr uint32_t ENHANCED = 0x0100;   // a gray key: the cursor block, gray Enter and gray /

// The virtual keys the mapping names (windows.h has them as VK_ macros).
enum VKEY : uint16_t {
  VKEY_BACK = 0x08,
  VKEY_TAB = 0x09,
  VKEY_CLEAR = 0x0C,
  VKEY_RETURN = 0x0D,
  VKEY_SHIFT = 0x10,
  VKEY_CONTROL = 0x11,
  VKEY_MENU = 0x12,
  VKEY_CAPITAL = 0x14,
  VKEY_ESCAPE = 0x1B,
  VKEY_SPACE = 0x20,
  VKEY_PRIOR = 0x21,
  VKEY_NEXT = 0x22,
  VKEY_END = 0x23,
  VKEY_HOME = 0x24,
  VKEY_LEFT = 0x25,
  VKEY_UP = 0x26,
  VKEY_RIGHT = 0x27,
  VKEY_DOWN = 0x28,
  VKEY_INSERT = 0x2D,
  VKEY_DELETE = 0x2E,
  VKEY_NUMPAD0 = 0x60,
  VKEY_NUMPAD9 = 0x69,
  VKEY_MULTIPLY = 0x6A,
  VKEY_ADD = 0x6B,
  VKEY_SUBTRACT = 0x6D,
  VKEY_DECIMAL = 0x6E,
  VKEY_DIVIDE = 0x6F,
  VKEY_F1 = 0x70,
  VKEY_F12 = 0x7B,
  VKEY_NUMLOCK = 0x90,
  VKEY_SCROLL = 0x91,
  VKEY_OEM_PLUS = 0xBB,
  VKEY_OEM_MINUS = 0xBD
};

struct ENTRY {
  bool ANY;   // false: the record gives no entry (a modifier alone, a key the BIOS has no code for)
  uint8_t CH;
  uint8_t SCAN;
};

// A key going down: its virtual key, the UTF-16 unit it types (0 when
// none) and the control-key state. Alt goes before Ctrl and Ctrl before
// Shift, as the BIOS ranks them; Right Alt with Ctrl typing a character
// (AltGr on many layouts) is that character. Keypad keys with Alt held
// give nothing: on a PC they type a character code in decimal, given as
// Alt is released (KEY_RECORD).
ENTRY KEY_DOWN(uint16_t VK, uint16_t CHAR, uint32_t STATE);

// Alt released with a character: the code page's character without a
// scan code.
ENTRY ALT_RELEASED(uint16_t CHAR);

// The number typed with Alt held on the keypad's digits, as the BIOS keeps
// it: one byte, each digit added to ten times what it held.
struct ALT_NUMBER {
  bool TYPING;   // a digit was typed since Alt was last released or another key pressed with it
  uint8_t VALUE;
};
extern ALT_NUMBER ALT_TYPED;

// One key record, going down (DOWN) or up: the entry it gives. A keypad
// digit with Alt held adds to ALT_TYPED, whatever NumLock says; any other
// key pressed with Alt, but for the shift and lock keys, starts the number
// anew. Alt going up then gives the number typed as a character with scan
// code 0, as the BIOS does, and nothing for 0: the character a console
// may put in that record (Windows' own reading of the digits, in its code
// pages, or none at all under wine) is not used then, and never given as
// well. Alt going up with no digits typed gives the record's character, if
// any (ALT_RELEASED). A repeated record is passed once for each repeat.
ENTRY KEY_RECORD(bool DOWN, uint16_t VK, uint16_t CHAR, uint32_t STATE);

// The keys went to another window: the number being typed with Alt is
// dropped, since the release of Alt that would give it goes there too.
void KEYS_LEFT();

}   // namespace windows_keys
