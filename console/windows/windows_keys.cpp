#include "console/windows/windows_keys.h"

#include "console/pc.h"
#include "console/sequences/term_glyphs.h"

namespace windows_keys {

namespace {

// Keys without a character of their own, each with its BIOS scan codes
// alone, with Shift, with Ctrl and with Alt (0: the BIOS has none).
enum NAMED : uint8_t {
  UP,
  DOWN,
  RIGHT,
  LEFT,
  HOME,
  END,
  PGUP,
  PGDN,
  INS,
  DEL,
  CENTRE,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  NAMED_COUNT,
  NONE = NAMED_COUNT
};

const uint8_t SCANS[NAMED_COUNT][4] = {
    {72, 72, 141, 152}, {80, 80, 145, 160},   {77, 77, 116, 157},  {75, 75, 115, 155}, {71, 71, 119, 151},
    {79, 79, 117, 159}, {73, 73, 132, 153},   {81, 81, 118, 161},  {82, 82, 146, 162}, {83, 83, 147, 163},
    {76, 76, 143, 0},   {59, 84, 94, 104},    {60, 85, 95, 105},   {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},    {65, 90, 100, 110},  {66, 91, 101, 111}, {67, 92, 102, 112},
    {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140}};

// The keypad's digits as the cursor keys they are without NumLock, and
// the scan codes of their keys.
const NAMED KEYPAD_KEY[10] = {INS, END, DOWN, PGDN, LEFT, CENTRE, RIGHT, HOME, UP, PGUP};
const uint8_t KEYPAD_SCAN[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

constexpr ENTRY NOTHING{false, 0, 0};
constexpr ENTRY KEY(uint8_t CH, uint8_t SCAN) { return ENTRY{true, CH, SCAN}; }

NAMED NAMED_OF(uint16_t VK) {
  switch (VK) {
    case VKEY_UP: return UP;
    case VKEY_DOWN: return DOWN;
    case VKEY_RIGHT: return RIGHT;
    case VKEY_LEFT: return LEFT;
    case VKEY_HOME: return HOME;
    case VKEY_END: return END;
    case VKEY_PRIOR: return PGUP;
    case VKEY_NEXT: return PGDN;
    case VKEY_INSERT: return INS;
    case VKEY_DELETE: return DEL;
    case VKEY_CLEAR: return CENTRE;
    default: break;
  }
  if (VK >= VKEY_F1 && VK <= VKEY_F12) return NAMED(F1 + (VK - VKEY_F1));
  return NONE;
}

ENTRY NAMED_KEY(NAMED K, int COLUMN) {
  const uint8_t S = SCANS[K][COLUMN];
  return S == 0 ? NOTHING : KEY(0, S);
}

// A character as the key of a US keyboard that types it; one the code
// page lacks gives nothing.
ENTRY CHARACTER(uint16_t CHAR) {
  if (CHAR >= 0xD800 && CHAR <= 0xDFFF) return NOTHING;   // half of a pair: no code page character
  const int CP = term_glyphs::CP437_OF(CHAR);
  if (CP < 0) return NOTHING;
  return KEY(uint8_t(CP), pc::SCAN_OF_CHARACTER(uint8_t(CP)));
}

// Alt held with the key that types the printable character C.
ENTRY ALT_CHARACTER(uint16_t C) {
  if (C == ' ') return KEY(' ', 57);
  if (C >= 'A' && C <= 'Z') C = uint16_t(C - 'A' + 'a');
  if (C > 126) return NOTHING;
  const uint8_t S = pc::SCAN_OF_CHARACTER(uint8_t(C));
  if (S >= 2 && S <= 13) return KEY(0, uint8_t(S + 118));   // the digit row, minus and equals
  return S == 0 ? NOTHING : KEY(0, S);
}

// Control characters that Ctrl with a key other than a letter types.
ENTRY CONTROL_CHARACTER(uint16_t CHAR) {
  switch (CHAR) {
    case 27: return KEY(27, 26);   // Ctrl-[
    case 28: return KEY(28, 43);   // Ctrl-backslash
    case 29: return KEY(29, 27);   // Ctrl-]
    case 30: return KEY(30, 7);    // Ctrl-6
    case 31: return KEY(31, 12);   // Ctrl-minus
    default: return NOTHING;
  }
}

// The digit of a keypad key: the digit it types with NumLock, or the
// cursor key it is without; -1 for any other key, the gray cursor block's
// among them.
int KEYPAD_DIGIT(uint16_t VK, uint32_t STATE) {
  if (VK >= VKEY_NUMPAD0 && VK <= VKEY_NUMPAD9) return VK - VKEY_NUMPAD0;
  if (STATE & ENHANCED) return -1;
  const NAMED K = NAMED_OF(VK);
  for (int D = 0; D < 10; ++D)
    if (KEYPAD_KEY[D] == K) return D;
  return -1;
}

// The shift and lock keys, which leave a number being typed with Alt as it is.
bool SHIFT_OR_LOCK(uint16_t VK) {
  return VK == VKEY_SHIFT || VK == VKEY_CONTROL || VK == VKEY_MENU || VK == VKEY_CAPITAL ||
         VK == VKEY_NUMLOCK || VK == VKEY_SCROLL;
}

// A key that types a character; with Alt or Ctrl the PC's entry for the
// key in its place on a US keyboard.
ENTRY TYPING_KEY(uint16_t VK, uint16_t CHAR, bool ALT, bool CTRL) {
  const bool LETTER = VK >= 'A' && VK <= 'Z', DIGIT = VK >= '0' && VK <= '9';
  if (ALT) {
    if (CHAR >= 32) return ALT_CHARACTER(CHAR);
    // No character given: the key by its place on a US keyboard.
    if (LETTER || DIGIT) return ALT_CHARACTER(VK);
    if (VK == VKEY_OEM_MINUS) return ALT_CHARACTER('-');
    if (VK == VKEY_OEM_PLUS) return ALT_CHARACTER('=');
    return NOTHING;
  }
  if (CTRL) {
    if (LETTER) return KEY(uint8_t(VK - 'A' + 1), pc::SCAN_OF_CHARACTER(uint8_t(VK - 'A' + 'a')));
    if (VK == '2') return KEY(0, 3);
    if (VK == '6') return KEY(30, 7);
    if (VK == VKEY_OEM_MINUS) return KEY(31, 12);
    if (CHAR < 32) return CONTROL_CHARACTER(CHAR);
  }
  if (CHAR == 0) return NOTHING;
  if (CHAR < 32) {
    const ENTRY E = CONTROL_CHARACTER(CHAR);
    if (E.ANY) return E;
    return KEY(uint8_t(CHAR), pc::SCAN_OF_CHARACTER(uint8_t(CHAR)));
  }
  return CHARACTER(CHAR);
}

}   // namespace

ALT_NUMBER ALT_TYPED{false, 0};

ENTRY KEY_DOWN(uint16_t VK, uint16_t CHAR, uint32_t STATE) {
  const bool ALT = STATE & (LEFT_ALT | RIGHT_ALT), CTRL = STATE & (LEFT_CTRL | RIGHT_CTRL),
             SHIFTED = STATE & SHIFT, GRAY = STATE & ENHANCED;
  const int COLUMN = ALT ? 3 : CTRL ? 2 : SHIFTED ? 1 : 0;
  // Ctrl with Alt typing a character: the layout's third character (AltGr).
  if (ALT && CTRL && CHAR >= 32) return CHARACTER(CHAR);

  const NAMED K = NAMED_OF(VK);
  if (K != NONE) {
    if (ALT && K < F1 && !GRAY) return NOTHING;   // the keypad under Alt types a code
    return NAMED_KEY(K, COLUMN);
  }
  if (VK >= VKEY_NUMPAD0 && VK <= VKEY_NUMPAD9) {
    const int D = VK - VKEY_NUMPAD0;
    if (ALT) return NOTHING;
    if (CTRL) return NAMED_KEY(KEYPAD_KEY[D], 2);
    return KEY(uint8_t('0' + D), KEYPAD_SCAN[D]);
  }
  switch (VK) {
    case VKEY_SHIFT:
    case VKEY_CONTROL:
    case VKEY_MENU: return NOTHING;
    case VKEY_RETURN:
      if (ALT) return KEY(0, GRAY ? 166 : 28);
      return KEY(CTRL ? 10 : 13, 28);
    case VKEY_TAB:
      if (ALT) return KEY(0, 165);
      if (CTRL) return KEY(0, 148);
      return SHIFTED ? KEY(0, 15) : KEY(9, 15);
    case VKEY_ESCAPE: return ALT ? KEY(0, 1) : KEY(27, 1);
    case VKEY_BACK: return ALT ? KEY(0, 14) : CTRL ? KEY(127, 14) : KEY(8, 14);
    case VKEY_SPACE: return KEY(' ', 57);
    case VKEY_DECIMAL:
      if (ALT) return NOTHING;
      return CTRL ? NAMED_KEY(DEL, 2) : KEY('.', 83);
    case VKEY_MULTIPLY: return ALT ? KEY(0, 55) : CTRL ? KEY(0, 150) : KEY('*', 55);
    case VKEY_SUBTRACT: return ALT ? KEY(0, 74) : CTRL ? KEY(0, 142) : KEY('-', 74);
    case VKEY_ADD: return ALT ? KEY(0, 78) : CTRL ? KEY(0, 144) : KEY('+', 78);
    case VKEY_DIVIDE: return ALT ? KEY(0, 164) : CTRL ? KEY(0, 149) : KEY('/', 53);
    default: break;
  }
  return TYPING_KEY(VK, CHAR, ALT, CTRL);
}

ENTRY ALT_RELEASED(uint16_t CHAR) {
  if (CHAR == 0) return NOTHING;
  if (CHAR < 32) return KEY(uint8_t(CHAR), 0);
  const ENTRY E = CHARACTER(CHAR);
  return E.ANY ? KEY(E.CH, 0) : NOTHING;
}

ENTRY KEY_RECORD(bool DOWN, uint16_t VK, uint16_t CHAR, uint32_t STATE) {
  if (!DOWN) {
    if (VK != VKEY_MENU) return NOTHING;
    const ALT_NUMBER TYPED = ALT_TYPED;
    ALT_TYPED = ALT_NUMBER{false, 0};
    if (!TYPED.TYPING) return ALT_RELEASED(CHAR);
    return TYPED.VALUE == 0 ? NOTHING : KEY(TYPED.VALUE, 0);
  }
  if (STATE & (LEFT_ALT | RIGHT_ALT)) {
    const int D = KEYPAD_DIGIT(VK, STATE);
    if (D >= 0) {
      ALT_TYPED = ALT_NUMBER{true, uint8_t(ALT_TYPED.VALUE * 10 + D)};
      return NOTHING;
    }
    if (!SHIFT_OR_LOCK(VK)) ALT_TYPED = ALT_NUMBER{false, 0};
  }
  return KEY_DOWN(VK, CHAR, STATE);
}

void KEYS_LEFT() { ALT_TYPED = ALT_NUMBER{false, 0}; }

}   // namespace windows_keys
