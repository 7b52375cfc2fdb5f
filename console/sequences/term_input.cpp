#include "console/sequences/term_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/pc.h"
#include "console/sequences/term_glyphs.h"

namespace term_input {

namespace {

// What parsing the held bytes gave.
enum class STEP : uint8_t { MORE, DONE };

// Keys that come as escape sequences, each with its BIOS scan codes alone,
// with Shift, with Ctrl and with Alt.
// clang-format off
enum NAMED : uint8_t {
  UP, DOWN, RIGHT, LEFT, HOME, END, PGUP, PGDN, INS, DEL, CENTRE,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, NAMED_COUNT
};

const uint8_t SCANS[NAMED_COUNT][4] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {77, 77, 116, 157},   {75, 75, 115, 155},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {76, 76, 143, 0},
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112},   {68, 93, 103, 113},   {133, 135, 137, 139}, {134, 136, 138, 140}};
// clang-format on

// The xterm modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8) as the
// column of SCANS: Alt before Ctrl before Shift, as the BIOS ranks them.
int MOD_COLUMN(int M) {
  if (M < 2) return 0;
  const int BITS = M - 1;
  if (BITS & (2 | 8)) return 3;
  if (BITS & 4) return 2;
  if (BITS & 1) return 1;
  return 0;
}

// The modifier parameter with Alt added, for rxvt's Esc-prefixed forms.
int WITH_ALT(int M) { return 1 + ((M >= 2 ? M - 1 : 0) | 2); }

void PUSH_KEY(std::vector<EVENT>& OUT, uint8_t CH, uint8_t SCAN) {
  OUT.push_back(EVENT{KIND::KEY, CH, SCAN, 0, 0, 0});
}

void PUSH_BREAK(std::vector<EVENT>& OUT) { OUT.push_back(EVENT{KIND::BREAK, 0, 0, 0, 0, 0}); }

void PUSH_NAMED(std::vector<EVENT>& OUT, NAMED K, int COLUMN) {
  const uint8_t S = SCANS[K][COLUMN];
  if (S != 0) PUSH_KEY(OUT, 0, S);
}

// A plain byte below 128 as the PC key that types it.
void PLAIN(std::vector<EVENT>& OUT, uint8_t B) {
  switch (B) {
    case 0: PUSH_KEY(OUT, 0, 3); return;   // Ctrl-2 / Ctrl-space
    case 3: PUSH_BREAK(OUT); return;
    case 8:
    case 127: PUSH_KEY(OUT, 8, 14); return;
    case 28: PUSH_KEY(OUT, 28, 43); return;
    case 29: PUSH_KEY(OUT, 29, 27); return;
    case 30: PUSH_KEY(OUT, 30, 7); return;
    case 31: PUSH_KEY(OUT, 31, 12); return;
    default: PUSH_KEY(OUT, B, pc::SCAN_OF_CHARACTER(B)); return;
  }
}

// Alt held with the key that types the printable character C.
void ALT_CHARACTER(std::vector<EVENT>& OUT, uint8_t C) {
  if (C == ' ') {
    PUSH_KEY(OUT, ' ', 57);
    return;
  }
  if (C >= 'A' && C <= 'Z') C = uint8_t(C - 'A' + 'a');
  const uint8_t S = pc::SCAN_OF_CHARACTER(C);
  if (S >= 2 && S <= 13)   // the digit row: Alt-1 .. Alt-0, Alt-minus, Alt-equals
    PUSH_KEY(OUT, 0, uint8_t(S + 118));
  else if (S != 0)
    PUSH_KEY(OUT, 0, S);
}

// The keypad's keys, as their SS3 finals j..y and the kitty protocol's
// numbers name them: the character and scan code the PC gives alone (a
// digit as NumLock on gives it), the editing key it is with NumLock off,
// and the codes with Ctrl and with Alt (0: none). Alt with a digit or an
// editing key is the PC's way of typing a character by its number and gives
// no key of its own; Ctrl with one is the editing key's Ctrl form.
struct KEYPAD_KEY {
  char CH;
  uint8_t SCAN;
  int8_t EDITING;   // a NAMED key, -1 for the operators
  uint8_t CTRL_SCAN, ALT_SCAN;
};

constexpr uint8_t KEYPAD_ENTER_SCAN = 0xE0;   // Enter and / of the keypad

// clang-format off
const KEYPAD_KEY KEYPAD_KEYS[] = {
    {'*', 0x37, -1, 0x96, 0x37},   {'+', 0x4E, -1, 0x90, 0x4E},    {',', 0x33, -1, 0, 0},
    {'-', 0x4A, -1, 0x8E, 0x4A},   {'.', 0x53, DEL, 0, 0},         {'/', KEYPAD_ENTER_SCAN, -1, 0x95, 0xA4},
    {'0', 0x52, INS, 0, 0},        {'1', 0x4F, END, 0, 0},         {'2', 0x50, DOWN, 0, 0},
    {'3', 0x51, PGDN, 0, 0},       {'4', 0x4B, LEFT, 0, 0},        {'5', 0x4C, CENTRE, 0, 0},
    {'6', 0x4D, RIGHT, 0, 0},      {'7', 0x47, HOME, 0, 0},        {'8', 0x48, UP, 0, 0},
    {'9', 0x49, PGUP, 0, 0},       {'\r', KEYPAD_ENTER_SCAN, -1, 0, 0xA6}, {'=', 0x0D, -1, 0, 0}};
// clang-format on
constexpr int KEYPAD_ENTER = 16, KEYPAD_EQUALS = 17;

// The keypad key K with the modifier column COLUMN (that of SCANS);
// EDITING: the key as its NumLock-off editing key.
void KEYPAD(std::vector<EVENT>& OUT, int K, int COLUMN, bool EDITING) {
  const KEYPAD_KEY& P = KEYPAD_KEYS[K];
  if (P.EDITING >= 0) {
    if (COLUMN == 3) return;
    if (COLUMN == 2 || EDITING)
      PUSH_NAMED(OUT, NAMED(P.EDITING), COLUMN);
    else
      PUSH_KEY(OUT, uint8_t(P.CH), P.SCAN);
    return;
  }
  if (COLUMN == 3) {
    if (P.ALT_SCAN) PUSH_KEY(OUT, 0, P.ALT_SCAN);
  } else if (COLUMN == 2 && K == KEYPAD_ENTER) {
    PUSH_KEY(OUT, 10, P.SCAN);
  } else if (COLUMN == 2) {
    if (P.CTRL_SCAN) PUSH_KEY(OUT, 0, P.CTRL_SCAN);
  } else {
    PUSH_KEY(OUT, uint8_t(P.CH), P.SCAN);
  }
}

// The kitty protocol's numbers for the keypad's keys: 57399 (0) .. 57408
// (9), then . / * - + Enter = , and the editing keys Left Right Up Down
// PgUp PgDn Home End Ins Del and the middle one.
constexpr int KITTY_KEYPAD_FIRST = 57399, KITTY_KEYPAD_LAST = 57427;

void KITTY_KEYPAD(std::vector<EVENT>& OUT, int CODE, int COLUMN) {
  static const char KEYS[] = "0123456789./*-+\r=,";
  static const NAMED EDITING[] = {LEFT, RIGHT, UP, DOWN, PGUP, PGDN, HOME, END, INS, DEL, CENTRE};
  const int I = CODE - KITTY_KEYPAD_FIRST;
  if (I < int(sizeof KEYS - 1)) {
    static const char ORDER[] = "*+,-./0123456789\r=";
    const int K = int(std::strchr(ORDER, KEYS[I]) - ORDER);
    KEYPAD(OUT, K, COLUMN, false);
    return;
  }
  if (COLUMN != 3) PUSH_NAMED(OUT, EDITING[I - int(sizeof KEYS - 1)], COLUMN);
}

// Ctrl held with the key that types the printable character C (or its
// shifted form): the control characters the PC gives, each with its key's
// scan code (Ctrl-H 08h/23h, Ctrl-[ 1Bh/1Ah ...); Ctrl-C is the break.
// Keys whose Ctrl form the PC has no code for give nothing.
void CTRL_CHARACTER(std::vector<EVENT>& OUT, uint8_t C) {
  if (C >= 'A' && C <= 'Z') C = uint8_t(C - 'A' + 'a');
  if (C >= 'a' && C <= 'z') {
    if (C == 'c')
      PUSH_BREAK(OUT);
    else
      PUSH_KEY(OUT, uint8_t(C & 31), pc::SCAN_OF_CHARACTER(C));
    return;
  }
  switch (C) {
    case ' ': PUSH_KEY(OUT, ' ', 57); return;
    case '2':
    case '@': PUSH_KEY(OUT, 0, 3); return;
    case '6':
    case '^': PUSH_KEY(OUT, 30, 7); return;
    case '-':
    case '_': PUSH_KEY(OUT, 31, 12); return;
    case '[':
    case '{': PUSH_KEY(OUT, 27, 26); return;
    case ']':
    case '}': PUSH_KEY(OUT, 29, 27); return;
    case '\\':
    case '|': PUSH_KEY(OUT, 28, 43); return;
    default: return;
  }
}

// A character code with an xterm modifier parameter (CSI u and
// CSI 27;m;c~ forms), the kitty protocol's keypad numbers among them.
void MODIFIED_CHARACTER(std::vector<EVENT>& OUT, int CODE, int M) {
  const int BITS = M >= 2 ? M - 1 : 0;
  const bool ALT = BITS & (2 | 8), CTRL = BITS & 4, SHIFT = BITS & 1;
  if (CODE >= KITTY_KEYPAD_FIRST && CODE <= KITTY_KEYPAD_LAST) {
    KITTY_KEYPAD(OUT, CODE, MOD_COLUMN(M));
    return;
  }
  switch (CODE) {
    case 13: PUSH_KEY(OUT, ALT ? 0 : CTRL ? 10 : 13, 28); return;
    case 9:
      if (ALT || CTRL || SHIFT)
        PUSH_KEY(OUT, 0, ALT ? 165 : CTRL ? 148 : 15);
      else
        PUSH_KEY(OUT, 9, 15);
      return;
    case 27: PUSH_KEY(OUT, ALT ? 0 : 27, 1); return;
    case 8:
    case 127: PUSH_KEY(OUT, ALT ? 0 : CTRL ? 127 : 8, 14); return;
    default: break;
  }
  if (CODE < 32 || CODE > 126) return;
  const uint8_t C = uint8_t(CODE);
  if (ALT)
    ALT_CHARACTER(OUT, C);
  else if (CTRL)
    CTRL_CHARACTER(OUT, C);
  else
    PLAIN(OUT, C);
}

// The character the US PC keyboard's key C types with Shift (C itself
// where Shift changes nothing); CAPS: CapsLock is on, which turns letters
// only.
uint8_t SHIFTED_CHARACTER(uint8_t C, bool SHIFT, bool CAPS) {
  if (C >= 'a' && C <= 'z') return SHIFT != CAPS ? uint8_t(C - 'a' + 'A') : C;
  static const char PLAIN_KEYS[] = "1234567890-=[]\\;',./`";
  static const char SHIFTED_KEYS[] = "!@#$%^&*()_+{}|:\"<>?~";
  const char* AT = SHIFT && C != 0 ? std::strchr(PLAIN_KEYS, C) : nullptr;
  return AT != nullptr ? uint8_t(SHIFTED_KEYS[AT - PLAIN_KEYS]) : C;
}

// The kitty protocol's text field, the third of CSI code;mods;text u: the
// code points the key types, separated by ':'. Up to MAX of them are put in
// TEXT; the count is returned (0 when the field is missing or empty).
int KITTY_TEXT(const uint8_t* P, int N, uint32_t* TEXT, int MAX) {
  int FIELD = 0, I = 0;
  for (; I < N && FIELD < 2; ++I)
    if (P[I] == ';') ++FIELD;
  if (FIELD < 2) return 0;
  int COUNT = 0;
  uint32_t V = 0;
  bool DIGITS = false;
  for (; I <= N; ++I) {
    if (I == N || P[I] == ':' || P[I] == ';') {
      if (DIGITS && COUNT < MAX) TEXT[COUNT++] = V;
      if (I == N || P[I] == ';') break;
      V = 0;
      DIGITS = false;
    } else if (P[I] >= '0' && P[I] <= '9') {
      if (V < 0x110000) V = V * 10 + uint32_t(P[I] - '0');
      DIGITS = true;
    }
  }
  return COUNT;
}

// A character of a key's text: printable ASCII, or a code point with a
// code page 437 glyph (others are dropped, as typed ones are), with the
// scan code SCAN.
void TEXT_CHARACTER(std::vector<EVENT>& OUT, uint32_t U, uint8_t SCAN) {
  if (U >= 32 && U < 127) {
    PUSH_KEY(OUT, uint8_t(U), SCAN);
    return;
  }
  const int C = U >= 128 ? term_glyphs::CP437_OF(U) : 0;
  if (C >= 128) PUSH_KEY(OUT, uint8_t(C), SCAN);
}

// The kitty protocol's numbers for keys that type no character (the
// keypad's among them, modifier and lock keys, F13 and up ...).
constexpr int KITTY_FUNCTIONAL_FIRST = 57344, KITTY_FUNCTIONAL_LAST = 63743;

// A key in the kitty protocol's form, CSI code;mods;text u, with the
// modifier parameter M and the parameter bytes P (N of them). Where every
// key comes so, the text it types tells the character: with Shift, with
// CapsLock and by the keyboard's layout. The scan code is that of the key
// (CODE, the character the key types alone) on the PC's keyboard, none
// for a key the US layout has no place for. With Ctrl or Alt, and for the
// keys that type no text, the key and its modifiers tell it all.
void KITTY_KEY(std::vector<EVENT>& OUT, const uint8_t* P, int N, int CODE, int M) {
  const int BITS = M >= 2 ? M - 1 : 0;
  const bool PLAIN_KEY = !(BITS & (2 | 4 | 8)) && CODE >= 32 && CODE != 127 &&
                         !(CODE >= KITTY_FUNCTIONAL_FIRST && CODE <= KITTY_FUNCTIONAL_LAST);
  if (!PLAIN_KEY) {
    MODIFIED_CHARACTER(OUT, CODE, M);
    return;
  }
  const uint8_t SCAN = CODE < 127 ? pc::SCAN_OF_CHARACTER(uint8_t(CODE)) : 0;
  uint32_t TEXT[16];
  const int COUNT = KITTY_TEXT(P, N, TEXT, 16);
  if (COUNT == 0) {   // no text told: the US layout's, with Shift and CapsLock
    TEXT_CHARACTER(OUT, CODE < 127 ? SHIFTED_CHARACTER(uint8_t(CODE), BITS & 1, BITS & 64) : uint32_t(CODE),
                   SCAN);
    return;
  }
  // More than one character (a dead key's with the next): the first is
  // the key's, the rest as they would be typed.
  TEXT_CHARACTER(OUT, TEXT[0], SCAN);
  for (int I = 1; I < COUNT; ++I)
    TEXT_CHARACTER(OUT, TEXT[I], TEXT[I] < 127 ? pc::SCAN_OF_CHARACTER(uint8_t(TEXT[I])) : 0);
}

// Whether modifiers M (an xterm modifier parameter) with character CODE
// make Ctrl-C: Ctrl, with or without Shift, and no Alt.
bool IS_CTRL_C(int CODE, int M) {
  const int BITS = M >= 2 ? M - 1 : 0;
  return (CODE == 'c' || CODE == 'C') && (BITS & 4) && !(BITS & (2 | 8));
}

// Numeric parameters of a control sequence, separated by ';' (sub-parameters
// after ':' are ignored); a missing one is 0.
int PARAMS(const uint8_t* P, int N, int* OUT_P, int MAX) {
  int COUNT = 1, V = 0;
  bool SUB = false;
  for (int I = 0; I < MAX; ++I) OUT_P[I] = 0;
  for (int I = 0; I < N; ++I) {
    if (P[I] == ';') {
      if (COUNT <= MAX) OUT_P[COUNT - 1] = V;
      ++COUNT;
      V = 0;
      SUB = false;
    } else if (P[I] == ':') {
      SUB = true;
    } else if (P[I] >= '0' && P[I] <= '9' && !SUB) {
      if (V < 100000) V = V * 10 + (P[I] - '0');
    }
  }
  if (COUNT <= MAX) OUT_P[COUNT - 1] = V;
  return COUNT;
}

// The kitty protocol's event type, the sub-parameter after the modifiers
// (CSI code;mods:event u): 1 a press, 2 a repeat, 3 a release; 1 when
// there is none.
int EVENT_TYPE(const uint8_t* P, int N) {
  int FIELD = 0, I = 0;
  for (; I < N && FIELD < 1; ++I)
    if (P[I] == ';') ++FIELD;
  while (I < N && P[I] >= '0' && P[I] <= '9') ++I;
  if (I >= N || P[I] != ':') return 1;
  int V = 0;
  for (++I; I < N && P[I] >= '0' && P[I] <= '9' && V < 1000; ++I) V = V * 10 + (P[I] - '0');
  return V;
}

// CSI n ~ (and rxvt's $ ^ @ finals): the key numbered n.
bool TILDE_KEY(int N, NAMED& K, int& SHIFTED_COLUMN) {
  SHIFTED_COLUMN = -1;
  switch (N) {
    case 1:
    case 7: K = HOME; return true;
    case 2: K = INS; return true;
    case 3: K = DEL; return true;
    case 4:
    case 8: K = END; return true;
    case 5: K = PGUP; return true;
    case 6: K = PGDN; return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: K = NAMED(F1 + N - 11); return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: K = NAMED(F6 + N - 17); return true;
    case 23: K = F11; return true;
    case 24: K = F12; return true;
    // F13-F20 of the Linux console and rxvt: Shift with F3-F10.
    case 25:
    case 26:
      K = NAMED(F3 + N - 25);
      SHIFTED_COLUMN = 1;
      return true;
    case 28:
    case 29:
      K = NAMED(F5 + N - 28);
      SHIFTED_COLUMN = 1;
      return true;
    case 31:
    case 32:
    case 33:
    case 34:
      K = NAMED(F7 + N - 31);
      SHIFTED_COLUMN = 1;
      return true;
    default: return false;
  }
}

// A mouse report: button code B (SGR's, or the older forms' less 32),
// pointer cell COL, ROW from 1. PRESS tells SGR's press from its release;
// the older forms report every release as button 3, not saying which.
void MOUSE_REPORT(DECODER& D, std::vector<EVENT>& OUT, int B, int COL, int ROW, bool PRESS, bool OLDER_FORM) {
  if (COL < 1 || ROW < 1 || B < 0) return;
  if (!(B & 64)) {   // not a wheel
    const int BUTTON = B & 3;
    const uint8_t BIT = BUTTON == 0 ? 1 : BUTTON == 2 ? 2 : 0;
    if (B & 32) {
      if (BUTTON == 3) D.BUTTONS = 0;   // motion with nothing held
    } else if (OLDER_FORM && BUTTON == 3) {
      D.BUTTONS = 0;
    } else if (PRESS) {
      D.BUTTONS = uint8_t(D.BUTTONS | BIT);
    } else {
      D.BUTTONS = uint8_t(D.BUTTONS & ~BIT);
    }
  }
  const int C = COL > 1000 ? 999 : COL - 1, R = ROW > 1000 ? 999 : ROW - 1;
  OUT.push_back(EVENT{KIND::MOUSE, 0, 0, int16_t(C), int16_t(R), D.BUTTONS});
}

// The keys that CSI and SS3 forms alike name by a final letter: the cursor
// keys, Home, End, the keypad's middle key and F1-F4.
bool LETTER_KEY(uint8_t FINAL, NAMED& K) {
  static const char LETTERS[] = "ABCDHFEPQRS";
  static const NAMED KEYS[] = {UP, DOWN, RIGHT, LEFT, HOME, END, CENTRE, F1, F2, F3, F4};
  for (int I = 0; LETTERS[I]; ++I)
    if (FINAL == LETTERS[I]) {
      K = KEYS[I];
      return true;
    }
  return false;
}

// rxvt's modified arrows, finals a-d: with Shift as CSI, with Ctrl as SS3.
bool RXVT_ARROW(uint8_t FINAL, NAMED& K) {
  if (FINAL < 'a' || FINAL > 'd') return false;
  K = NAMED(UP + (FINAL - 'a'));
  return true;
}

// The answers to the start-up queries (device attributes, the keyboard
// modes), kept in HEARD; true when the sequence was one.
bool ANSWER(DECODER& D, uint8_t PREFIX, const int* PARAM, int COUNT, uint8_t INTERMEDIATE, uint8_t FINAL) {
  if (FINAL == 'c' && INTERMEDIATE == 0 && (PREFIX == '?' || PREFIX == '>')) {
    // The device attributes the program asks for at start-up.
    if (PREFIX == '?') {
      D.HEARD.PRIMARY = true;
      D.AWAITING_ANSWERS = false;
    } else {
      D.HEARD.SECONDARY = true;
      for (int I = 0; I < 3; ++I) D.HEARD.SECONDARY_PARAMS[I] = PARAM[I];
    }
    return true;
  }
  // The keyboard modes' answers: the kitty protocol's flags, xterm's
  // modifyOtherKeys level and what its BackSpace sends.
  if (PREFIX == '?' && FINAL == 'u' && INTERMEDIATE == 0) {
    D.HEARD.KEYBOARD_FLAGS_HEARD = true;
    D.HEARD.KEYBOARD_FLAGS = PARAM[0];
    return true;
  }
  if (PREFIX == '>' && FINAL == 'm' && INTERMEDIATE == 0 && PARAM[0] == 4) {
    D.HEARD.MODIFY_KEYS_HEARD = COUNT >= 2;
    D.HEARD.MODIFY_KEYS = PARAM[1];
    return true;
  }
  if (PREFIX == '?' && FINAL == 'y' && INTERMEDIATE == '$' && PARAM[0] == 67) {
    D.HEARD.BACKARROW = PARAM[1] == 1 || PARAM[1] == 2 ? uint8_t(PARAM[1]) : 0;
    return true;
  }
  return false;
}

// A complete control sequence: ESC [, prefix, parameters, intermediates,
// final byte FINAL. ALT: it came after an Esc of its own (rxvt's Alt).
void CSI(DECODER& D, std::vector<EVENT>& OUT, uint8_t PREFIX, const uint8_t* P, int N, uint8_t INTERMEDIATE,
         uint8_t FINAL, bool ALT) {
  int PARAM[4];
  const int COUNT = PARAMS(P, N, PARAM, 4);
  if (PREFIX == '<') {
    if ((FINAL == 'M' || FINAL == 'm') && INTERMEDIATE == 0)
      MOUSE_REPORT(D, OUT, PARAM[0], PARAM[1], PARAM[2], FINAL == 'M', false);
    return;
  }
  if (ANSWER(D, PREFIX, PARAM, COUNT, INTERMEDIATE, FINAL)) return;
  if (PREFIX != 0 || INTERMEDIATE != 0) return;   // replies and reports the program never asked for
  if (EVENT_TYPE(P, N) == 3) return;              // a key let go
  const int M = ALT ? WITH_ALT(PARAM[1]) : PARAM[1];
  NAMED NAMED_KEY;
  if (LETTER_KEY(FINAL, NAMED_KEY)) return PUSH_NAMED(OUT, NAMED_KEY, MOD_COLUMN(M));
  if (RXVT_ARROW(FINAL, NAMED_KEY)) return PUSH_NAMED(OUT, NAMED_KEY, ALT ? 3 : 1);
  switch (FINAL) {
    case 'Z': MODIFIED_CHARACTER(OUT, 9, ALT ? WITH_ALT(2) : 2); return;   // Shift-Tab
    case 'u': KITTY_KEY(OUT, P, N, PARAM[0], M); return;                   // CSI code;mods;text u
    case 'M':                                                              // rxvt's mouse report
      if (COUNT == 3 && !ALT) MOUSE_REPORT(D, OUT, PARAM[0] - 32, PARAM[1], PARAM[2], true, true);
      return;
    case '~':
    case '$':
    case '^':
    case '@': {
      if (FINAL == '~' && PARAM[0] == 27) {   // CSI 27;mod;code ~
        MODIFIED_CHARACTER(OUT, PARAM[2], M);
        return;
      }
      NAMED K;
      int SHIFTED;
      if (!TILDE_KEY(PARAM[0], K, SHIFTED)) return;
      int COLUMN = ALT ? 3 : FINAL == '$' ? 1 : FINAL == '^' || FINAL == '@' ? 2 : MOD_COLUMN(M);
      if (SHIFTED >= 0 && COLUMN == 0) COLUMN = SHIFTED;
      PUSH_NAMED(OUT, K, COLUMN);
      return;
    }
    default: return;
  }
}

// ESC O: application cursor and keypad keys. The keypad's digits and
// point are its editing keys where KEYPAD_EDITING says so.
void SS3(const DECODER& D, std::vector<EVENT>& OUT, const uint8_t* P, int N, uint8_t FINAL, bool ALT) {
  int PARAM[2];
  const int COUNT = PARAMS(P, N, PARAM, 2);
  const int M0 = COUNT >= 2 ? PARAM[1] : PARAM[0];   // ESC O 1;5P and the older ESC O 5P
  const int COLUMN = MOD_COLUMN(ALT ? WITH_ALT(M0) : M0);
  NAMED K;
  if (LETTER_KEY(FINAL, K)) return PUSH_NAMED(OUT, K, COLUMN);
  if (RXVT_ARROW(FINAL, K)) return PUSH_NAMED(OUT, K, ALT ? 3 : 2);
  switch (FINAL) {
    case 'M': KEYPAD(OUT, KEYPAD_ENTER, COLUMN, false); return;
    case 'X': KEYPAD(OUT, KEYPAD_EQUALS, COLUMN, false); return;
    default: break;
  }
  if (FINAL >= 'j' && FINAL <= 'y')   // * + , - . / 0-9
    KEYPAD(OUT, FINAL - 'j', COLUMN, std::strchr(D.KEYPAD_EDITING, FINAL) != nullptr);
}

bool IS_PARAM(uint8_t B) { return B >= 0x30 && B <= 0x3F; }
bool IS_INTERMEDIATE(uint8_t B) { return B >= 0x20 && B <= 0x2F; }
bool IS_FINAL(uint8_t B) { return B >= 0x40 && B <= 0x7E; }
// After Esc: OSC, DCS, APC, PM and SOS, the control strings.
bool STARTS_STRING(uint8_t B) { return B == ']' || B == 'P' || B == '_' || B == '^' || B == 'X'; }

// A complete sequence the terminal's description names.
bool EXTRA_KEY(const DECODER& D, const uint8_t* P, int N, std::vector<EVENT>& OUT) {
  for (const KEY_STRING& K : D.EXTRA)
    if (int(K.BYTES.size()) == N && std::memcmp(K.BYTES.data(), P, size_t(N)) == 0) {
      PUSH_KEY(OUT, K.CH, K.SCAN);
      return true;
    }
  return false;
}

// A complete sequence the terminal's description names, after an Esc of
// its own: the Alt form of the key it names, where that key has one.
bool EXTRA_ALT_KEY(const DECODER& D, const uint8_t* P, int N, std::vector<EVENT>& OUT) {
  for (const KEY_STRING& K : D.EXTRA)
    if (int(K.BYTES.size()) == N && std::memcmp(K.BYTES.data(), P, size_t(N)) == 0) {
      for (int I = 0; I < NAMED_COUNT; ++I)
        if (K.CH == 0 && SCANS[I][0] == K.SCAN) PUSH_NAMED(OUT, NAMED(I), 3);
      return true;
    }
  return false;
}

// CSI M and three bytes: button, column, row (unless the terminal's
// description makes CSI M a key of its own).
STEP OLDER_MOUSE(DECODER& D, std::vector<EVENT>& OUT, const uint8_t* H, int N, bool ALT, int& USED) {
  if (N == 3 && (ALT ? EXTRA_ALT_KEY(D, H, 3, OUT) : EXTRA_KEY(D, H, 3, OUT))) {
    USED = 3;
    return STEP::DONE;
  }
  if (N < 6) return STEP::MORE;
  USED = 6;
  if (!ALT) MOUSE_REPORT(D, OUT, H[3] - 32, H[4] - 32, H[5] - 32, true, true);
  return STEP::DONE;
}

// Parses a sequence begun by ESC [ or ESC O at H (N bytes held from there).
// ALT: an Esc of its own came before it, as rxvt sends Alt with function,
// cursor and keypad keys.
STEP SEQUENCE(DECODER& D, std::vector<EVENT>& OUT, const uint8_t* H, int N, bool ALT, int& USED) {
  const uint8_t B1 = H[1];
  int I = 2;
  if (B1 == '[' && N >= 3 && H[2] == '[') {   // Linux console F1-F5: ESC [ [ A..E
    if (N < 4) return STEP::MORE;
    USED = 4;
    if (!(ALT ? EXTRA_ALT_KEY(D, H, 4, OUT) : EXTRA_KEY(D, H, 4, OUT)) && H[3] >= 'A' && H[3] <= 'E')
      PUSH_NAMED(OUT, NAMED(F1 + H[3] - 'A'), ALT ? 3 : 0);
    else if (H[3] < 0x20 || H[3] > 0x7E)
      USED = 3;   // not part of it: parsed anew
    return STEP::DONE;
  }
  if (B1 == '[' && N >= 3 && H[2] == 'M') return OLDER_MOUSE(D, OUT, H, N, ALT, USED);
  uint8_t PREFIX = 0;
  if (B1 == '[' && I < N && H[I] >= 0x3C && H[I] <= 0x3F) PREFIX = H[I++];
  const int P0 = I;
  while (I < N && IS_PARAM(H[I])) ++I;
  const int P1 = I;
  uint8_t INTERMEDIATE = 0;
  // rxvt ends modified keys with '$', which is otherwise an intermediate.
  while (I < N && IS_INTERMEDIATE(H[I]) && !(H[I] == '$' && B1 == '[' && PREFIX == 0)) INTERMEDIATE = H[I++];
  if (I >= N) return STEP::MORE;
  const uint8_t F = H[I];
  if (!IS_FINAL(F) && F != '$') {   // broken off (a new key began): drop what came
    USED = I;
    return STEP::DONE;
  }
  USED = I + 1;
  if (ALT ? EXTRA_ALT_KEY(D, H, USED, OUT) : EXTRA_KEY(D, H, USED, OUT)) return STEP::DONE;
  if (B1 == '[')
    CSI(D, OUT, PREFIX, H + P0, P1 - P0, INTERMEDIATE, F, ALT);
  else if (PREFIX == 0 && INTERMEDIATE == 0)
    SS3(D, OUT, H + P0, P1 - P0, F, ALT);
  return STEP::DONE;
}

// A byte below 128: the key that types it. The byte Ctrl-BackSpace sends
// where it has one of its own is that key; where BackSpace sends 127, 8 is
// Ctrl-H.
STEP PLAIN_BYTE(const DECODER& D, std::vector<EVENT>& OUT, uint8_t B, int& USED) {
  if (B == D.CTRL_BACKSPACE && B != 0)
    PUSH_KEY(OUT, 127, 14);
  else if (B == 8 && D.BACKSPACE == 127)
    PUSH_KEY(OUT, 8, 35);
  else
    PLAIN(OUT, B);
  USED = 1;
  return STEP::DONE;
}

// A byte from 128 on where the terminal does not speak UTF-8: the code page
// 437 character it is, if any.
STEP EIGHT_BIT_BYTE(std::vector<EVENT>& OUT, uint8_t B, int& USED) {
  const int C = term_glyphs::CP437_OF(B);
  if (C >= 128) PUSH_KEY(OUT, uint8_t(C), 0);
  USED = 1;
  return STEP::DONE;
}

// A UTF-8 character from its lead byte at H: the code page 437 character it
// is, if any. Stray continuation bytes and invalid leads are dropped.
STEP UTF8_CHARACTER(std::vector<EVENT>& OUT, const uint8_t* H, int N, int& USED) {
  const uint8_t B0 = H[0];
  const int NEED = B0 >= 0xF0 && B0 < 0xF8 ? 4 : B0 >= 0xE0 ? 3 : B0 >= 0xC2 ? 2 : 0;
  if (NEED == 0 || B0 >= 0xF8) {   // a stray continuation byte or an invalid lead
    USED = 1;
    return STEP::DONE;
  }
  uint32_t U = uint32_t(B0) & (NEED == 2 ? 0x1F : NEED == 3 ? 0x0F : 0x07);
  for (int I = 1; I < NEED; ++I) {
    if (I >= N) return STEP::MORE;
    if ((H[I] & 0xC0) != 0x80) {   // broken: drop the lead, keep the rest
      USED = I;
      return STEP::DONE;
    }
    U = (U << 6) | (H[I] & 0x3F);
  }
  const int C = term_glyphs::CP437_OF(U);
  if (C >= 128) PUSH_KEY(OUT, uint8_t(C), 0);
  USED = NEED;
  return STEP::DONE;
}

// Esc Esc: Esc, then a key's sequence, is that key with Alt, as rxvt sends
// it. Otherwise the first Esc is the Esc key, and the rest is parsed anew.
STEP ESC_SEQUENCE(DECODER& D, std::vector<EVENT>& OUT, const uint8_t* H, int N, int& USED) {
  if (N < 3) return STEP::MORE;
  if (H[2] == '[' || H[2] == 'O') {
    const STEP S = SEQUENCE(D, OUT, H + 1, N - 1, true, USED);
    if (S == STEP::DONE) ++USED;
    return S;
  }
  PUSH_KEY(OUT, 27, 1);
  USED = 1;
  return STEP::DONE;
}

// Esc and a string's introducer: a control string, skipped to its end, or
// Alt with that character, told by whether anything follows before the
// timeout.
STEP CONTROL_STRING(DECODER& D, uint8_t INTRODUCER, int N, int& USED) {
  if (N < 3) return STEP::MORE;
  USED = 2;
  D.SKIPPING = SKIP::STRING;
  D.STRING_KIND = INTRODUCER;
  D.STRING_LENGTH = 0;
  return STEP::DONE;
}

// Esc and one byte B1 that begins nothing longer: the Alt form of the key
// that sends B1, or the Esc key when it has none (the byte then parsed
// anew).
STEP ALT_KEY(std::vector<EVENT>& OUT, uint8_t B1, int& USED) {
  USED = 2;
  if (B1 >= 0x20 && B1 <= 0x7E) {
    ALT_CHARACTER(OUT, B1);
  } else if (B1 == 127 || B1 == 8) {
    PUSH_KEY(OUT, 0, 14);   // Alt-BackSpace
  } else if (B1 == 13 || B1 == 10) {
    PUSH_KEY(OUT, 0, 28);   // Alt-Enter
  } else if (B1 == 9) {
    PUSH_KEY(OUT, 0, 165);   // Alt-Tab
  } else {
    // Esc, then something that starts on its own (a control key, a
    // character): the Esc key, and the rest parsed anew.
    PUSH_KEY(OUT, 27, 1);
    USED = 1;
  }
  return STEP::DONE;
}

// What the held bytes begin with, each kind of sequence read by its own
// procedure. On DONE, USED bytes were taken (and their events, if any,
// appended); MORE means the bytes so far may still become a sequence.
STEP PARSE(DECODER& D, std::vector<EVENT>& OUT, int& USED) {
  const uint8_t* H = D.HELD;
  const int N = D.LENGTH;
  if (H[0] != 27) {
    if (H[0] < 128) return PLAIN_BYTE(D, OUT, H[0], USED);
    return D.UTF8 ? UTF8_CHARACTER(OUT, H, N, USED) : EIGHT_BIT_BYTE(OUT, H[0], USED);
  }
  if (N < 2) return STEP::MORE;
  const uint8_t B1 = H[1];
  if (B1 == '[' || B1 == 'O') return SEQUENCE(D, OUT, H, N, false, USED);
  if (B1 == 27) return ESC_SEQUENCE(D, OUT, H, N, USED);
  if (STARTS_STRING(B1)) return CONTROL_STRING(D, B1, N, USED);
  return ALT_KEY(OUT, B1, USED);
}

void DROP_FRONT(DECODER& D, int USED) {
  std::memmove(D.HELD, D.HELD + USED, size_t(D.LENGTH - USED));
  D.LENGTH -= USED;
}

// Whether what is held or skipped has begun a sequence, which then waits
// for its end up to SEQUENCE_TIMEOUT_MS after its last byte. A lone Esc,
// and Esc with a character that may open a control string, wait only the
// lone-Esc limit: with nothing more by then they are keys the user typed.
// Esc [ and Esc O wait as begun sequences: a slow link splits a key's or a
// report's bytes right after them as readily as anywhere.
// While the answers to the start-up queries are awaited, Esc P begins one
// too: the name and version answer is a control string of that kind.
// Esc Esc waits as a lone Esc does (Alt-Esc, or Alt with a key whose
// sequence follows, as rxvt sends it).
bool BEGUN(const DECODER& D) {
  if (D.SKIPPING != SKIP::NONE || D.HELD[0] != 27)
    return true;   // a skip, or a UTF-8 character's first bytes
  if (D.LENGTH == 1) return false;
  if (D.LENGTH == 2) return D.HELD[1] == '[' || D.HELD[1] == 'O' || (D.HELD[1] == 'P' && D.AWAITING_ANSWERS);
  return true;
}

// When what is held or skipped is settled if nothing more comes.
uint64_t DUE(const DECODER& D) { return D.SINCE_MS + (BEGUN(D) ? SEQUENCE_TIMEOUT_MS : D.ESC_LIMIT_MS); }

bool HOLDING(const DECODER& D) { return D.LENGTH > 0 || D.SKIPPING != SKIP::NONE; }

// A control string came to its end: the name and version answer
// (DCS > | text ST) is kept, its text up to the first byte that is not
// printable.
void STRING_ENDED(DECODER& D) {
  if (D.STRING_KIND != 'P' || D.STRING_LENGTH < 2 || D.STRING[0] != '>' || D.STRING[1] != '|') return;
  int N = 0;
  for (int I = 2; I < D.STRING_LENGTH && N + 1 < int(sizeof D.HEARD.NAME); ++I) {
    if (D.STRING[I] < 0x20 || D.STRING[I] > 0x7E) break;
    D.HEARD.NAME[N++] = char(D.STRING[I]);
  }
  D.HEARD.NAME[N] = 0;
}

void TAKE(DECODER& D, uint8_t B, uint64_t NOW, std::vector<EVENT>& OUT);

// A byte while skipping; true when the skip took it.
bool SKIPPED(DECODER& D, uint8_t B, uint64_t NOW, std::vector<EVENT>& OUT) {
  if (B == 3) {   // Ctrl-C breaks in
    D.SKIPPING = SKIP::NONE;
    return false;
  }
  switch (D.SKIPPING) {
    case SKIP::SEQUENCE:
      // Up to the final byte; a control byte or Esc ends it too and is
      // read for itself. An overlong primary attributes answer still counts.
      if (IS_FINAL(B)) {
        if (B == 'c' && D.SKIP_PREFIX == '?') {
          D.HEARD.PRIMARY = true;
          D.AWAITING_ANSWERS = false;
        }
        D.SKIPPING = SKIP::NONE;
        return true;
      }
      if (B >= 0x20 && B < 0x7F) return true;
      D.SKIPPING = SKIP::NONE;
      return false;
    case SKIP::STRING:
      if (B == 7) {   // BEL ends it
        D.SKIPPING = SKIP::NONE;
        STRING_ENDED(D);
      } else if (B == 0x18 || B == 0x1A) {   // CAN and SUB cancel it
        D.SKIPPING = SKIP::NONE;
      } else if (B == 27) {
        D.SKIPPING = SKIP::STRING_ESC;
      } else if (D.STRING_LENGTH < int(sizeof D.STRING)) {
        D.STRING[D.STRING_LENGTH++] = B;
      }
      return true;
    case SKIP::STRING_ESC:
      D.SKIPPING = SKIP::NONE;
      if (B == '\\') {   // ST
        STRING_ENDED(D);
        return true;
      }
      TAKE(D, 27, NOW, OUT);   // an Esc that began something else
      return false;
    case SKIP::NONE: break;
  }
  return false;
}

void TAKE(DECODER& D, uint8_t B, uint64_t NOW, std::vector<EVENT>& OUT) {
  // What had waited its time before B came is settled first, so that the
  // keys do not depend on when time was last let pass.
  // (Bytes of one moment, as of one read, are never parted by it, even
  // with no lone-Esc wait at all.)
  if (HOLDING(D) && NOW >= DUE(D) && NOW > D.SINCE_MS) TIME_PASSED(D, NOW, OUT);
  D.SINCE_MS = NOW;
  if (D.SKIPPING != SKIP::NONE && SKIPPED(D, B, NOW, OUT)) return;
  D.HELD[D.LENGTH++] = B;
  while (D.LENGTH > 0) {
    int USED = 0;
    if (PARSE(D, OUT, USED) == STEP::MORE) {
      if (D.LENGTH == MAX_SEQUENCE) {
        D.SKIP_PREFIX = D.HELD[1] == '[' ? D.HELD[2] : 0;
        D.LENGTH = 0;
        D.SKIPPING = SKIP::SEQUENCE;
      }
      return;
    }
    DROP_FRONT(D, USED);
    if (D.SKIPPING != SKIP::NONE && D.LENGTH > 0) {
      // A control string began: what was held after its start is its
      // content, skipped as it comes.
      uint8_t REST[MAX_SEQUENCE];
      const int N = D.LENGTH;
      std::memcpy(REST, D.HELD, size_t(N));
      D.LENGTH = 0;
      for (int I = 0; I < N; ++I) TAKE(D, REST[I], NOW, OUT);
      return;
    }
  }
}

}   // namespace

void RESET(DECODER& D, bool UTF8) {
  D.LENGTH = 0;
  D.SINCE_MS = 0;
  D.ESC_LIMIT_MS = ESC_TIMEOUT_MS;
  D.SKIPPING = SKIP::NONE;
  D.SKIP_PREFIX = 0;
  D.STRING_KIND = 0;
  D.STRING_LENGTH = 0;
  D.UTF8 = UTF8;
  D.BUTTONS = 0;
  D.KEYPAD_EDITING = "";
  D.BACKSPACE = 0;
  D.CTRL_BACKSPACE = 0;
  D.AWAITING_ANSWERS = false;
  D.HEARD = ANSWERS{};
}

uint32_t ESC_LIMIT_OF(const char* ESCDELAY) {
  if (ESCDELAY == nullptr || *ESCDELAY == 0) return ESC_TIMEOUT_MS;
  char* END = nullptr;
  errno = 0;
  const long V = std::strtol(ESCDELAY, &END, 0);
  if (END == ESCDELAY || *END != 0 || V < 0 || errno == ERANGE) return ESC_TIMEOUT_MS;
  return V > long(ESC_LIMIT_MAX_MS) ? ESC_LIMIT_MAX_MS : uint32_t(V);
}

void FEED(DECODER& D, const uint8_t* BYTES, size_t N, uint64_t NOW_MS, std::vector<EVENT>& OUT) {
  for (size_t I = 0; I < N; ++I) TAKE(D, BYTES[I], NOW_MS, OUT);
}

void TIME_PASSED(DECODER& D, uint64_t NOW_MS, std::vector<EVENT>& OUT) {
  if (!HOLDING(D) || NOW_MS < DUE(D)) return;
  D.SKIPPING = SKIP::NONE;   // a string or an overlong sequence left unfinished: dropped
  if (D.LENGTH == 0) return;
  if (D.LENGTH == 2 && D.HELD[0] == 27 && D.HELD[1] == 27) {
    PUSH_KEY(OUT, 0, 1);   // Esc with the Esc prefix of Alt: Alt-Esc
    D.LENGTH = 0;
    return;
  }
  if (D.HELD[0] == 27) {
    // Esc Esc [ and Esc Esc O left alone: the Esc key, then as Esc [ and
    // Esc O are.
    const int AT = D.LENGTH >= 2 && D.LENGTH <= 3 && D.HELD[1] == 27 ? 1 : 0;
    if (AT == 1) PUSH_KEY(OUT, 27, 1);
    const int LEFT = D.LENGTH - AT;
    const uint8_t* H = D.HELD + AT;
    if (LEFT == 1)
      PUSH_KEY(OUT, 27, 1);
    else if (LEFT == 2 && (H[1] == '[' || H[1] == 'O' || STARTS_STRING(H[1])))
      ALT_CHARACTER(OUT, H[1]);   // Alt with that character typed, not a sequence
  }
  D.LENGTH = 0;   // anything else held this long is a broken sequence
}

int MS_TO_TIMEOUT(const DECODER& D, uint64_t NOW_MS) {
  if (!HOLDING(D)) return -1;
  const uint64_t AT = DUE(D);
  return NOW_MS >= AT ? 0 : int(AT - NOW_MS);
}

size_t BREAK_AT(const uint8_t* BYTES, size_t N) {
  if (N == 0) return 0;
  if (BYTES[0] == 3) return 1;
  if (N < 5 || BYTES[0] != 27 || BYTES[1] != '[' || BYTES[2] < '0' || BYTES[2] > '9') return 0;
  size_t I = 2;
  while (I < N && I < size_t(MAX_SEQUENCE) && IS_PARAM(BYTES[I])) ++I;
  if (I >= N || (BYTES[I] != 'u' && BYTES[I] != '~')) return 0;
  const uint8_t* P = BYTES + 2;
  const int LENGTH = int(I - 2);
  int PARAM[3];
  PARAMS(P, LENGTH, PARAM, 3);
  if (EVENT_TYPE(P, LENGTH) == 3) return 0;
  const bool CTRL_C =
      BYTES[I] == 'u' ? IS_CTRL_C(PARAM[0], PARAM[1]) : PARAM[0] == 27 && IS_CTRL_C(PARAM[2], PARAM[1]);
  return CTRL_C ? I + 1 : 0;
}

}   // namespace term_input
