// What a terminal sends, turned into what a PC keyboard and mouse would
// give: bytes and the time they came in, key entries (character, BIOS scan
// code), the Ctrl-Break and mouse reports out. Knows nothing of the tty.
//
// Mouse reports are read in each form a terminal may use: SGR
// (CSI < b;x;y M/m), the older CSI M with three coordinate bytes, and
// rxvt's decimal CSI b;x;y M.
//
// Escape sequences are read by their syntax (CSI, SS3, Esc + key), so a
// sequence is always taken whole: one the decoder has no meaning for is
// dropped, never passed on as stray characters. Control strings (answers
// to queries, or what a hostile program's output made the terminal send)
// are skipped to their end (BEL or ST; CAN and SUB cancel them) and never
// give a key; Ctrl-C still breaks in. 8-bit C1 controls, which terminals
// send only when asked to, are dropped like any character without a
// code page 437 glyph: they never begin a sequence.
//
// Time decides only what a lone Esc is: an Esc with nothing after it within
// the lone-Esc limit (ESC_TIMEOUT_MS unless the front end sets another) is
// the Esc key, and Esc with one character and nothing more is that
// character's Alt key (Esc Esc is Alt-Esc). A sequence once begun (Esc [ or Esc O, or Esc with a
// string's introducer and one more byte within the limit) is read to its
// end however slowly its bytes come, as they do over a slow link; only
// SEQUENCE_TIMEOUT_MS without a byte gives it up, and then it is dropped
// whole, never typed.
//
// While the front end waits for the answers to its start-up queries, Esc P
// counts as a begun string too: the name and version answer is one, and a
// slow link may part it right after its first two bytes.
//
// The answers to the queries of what the terminal is (primary and
// secondary device attributes, the name and version string, the keyboard
// modes) give no event: they are kept in the decoder's ANSWERS for the
// front end.
//
// The keyboard modes that tell apart keys sharing bytes in the plain forms
// are read too: the kitty keyboard protocol's CSI code;mods;text u (its
// keypad keys by their own numbers, the character from the text where it
// comes, modifier keys alone and release events giving nothing) and xterm's
// modifyOtherKeys CSI 27;mods;code ~, each given as the PC's BIOS codes
// with Shift, Ctrl and Alt (Ctrl-Enter, Ctrl-Tab, Ctrl-BackSpace, Ctrl-H
// ...); so are rxvt's Alt forms (Esc, then the key's own sequence) and the
// keypad's application forms, with the keypad's own scan codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace term_input {

enum class KIND : uint8_t { KEY, BREAK, MOUSE };

struct EVENT {
  KIND KIND_OF;
  uint8_t CH;     // KEY: the character, 0 for an extended key
  uint8_t SCAN;   // KEY: the BIOS scan code
  int16_t COL;    // MOUSE: the pointer's cell, from 0
  int16_t ROW;
  uint8_t BUTTONS;   // MOUSE: bit 0 left, bit 1 right, as held now
};

// A key string the terminal's description names, taken as that key.
struct KEY_STRING {
  std::string BYTES;
  uint8_t CH;
  uint8_t SCAN;
};

constexpr uint32_t ESC_TIMEOUT_MS = 40;          // the lone-Esc limit unless set otherwise
constexpr uint32_t SEQUENCE_TIMEOUT_MS = 1000;   // a begun sequence's longest pause
constexpr uint32_t ESC_LIMIT_MAX_MS = 10000;     // the longest lone-Esc limit taken
constexpr int MAX_SEQUENCE = 48;

// What the decoder is skipping: nothing, the rest of a control sequence too
// long to hold, or a control string (OSC, DCS, APC, PM, SOS) up to its
// terminator, and in one the Esc that may begin its terminator.
enum class SKIP : uint8_t { NONE, SEQUENCE, STRING, STRING_ESC };

// What the terminal said of itself: its primary device attributes (which
// every terminal answers, and after the other queries, so their coming
// ends the wait for answers), its secondary ones (its kind, version and a
// third figure) and the name and version string some terminals answer.
struct ANSWERS {
  bool PRIMARY;
  bool SECONDARY;
  int SECONDARY_PARAMS[3];
  char NAME[48];   // "" when none came
  // The kitty keyboard protocol's flags (CSI ? flags u): terminals that
  // offer the protocol answer its query.
  bool KEYBOARD_FLAGS_HEARD;
  int KEYBOARD_FLAGS;
  // xterm's modifyOtherKeys level as it reported it (CSI > 4 ; level m).
  bool MODIFY_KEYS_HEARD;
  int MODIFY_KEYS;
  // What BackSpace sends as xterm reported it (its mode 67): 1 a backspace
  // (8), 2 a delete (127); 0 when not reported.
  uint8_t BACKARROW;
};

struct DECODER {
  uint8_t HELD[MAX_SEQUENCE];   // bytes of a sequence not yet complete
  int LENGTH;
  uint64_t SINCE_MS;       // when the last held (or skipped) byte came
  uint32_t ESC_LIMIT_MS;   // the lone-Esc limit
  SKIP SKIPPING;
  uint8_t SKIP_PREFIX;   // an overlong sequence's private prefix
  uint8_t STRING_KIND;   // the control string's introducer (']', 'P' ...)
  uint8_t STRING[48];    // its first bytes, for the name and version answer
  int STRING_LENGTH;
  bool UTF8;         // bytes above 127 are UTF-8 (else Latin-1)
  uint8_t BUTTONS;   // mouse buttons held, as last reported
  // The finals of the keypad's application forms (Esc O p..y, Esc O n)
  // that are its editing keys (Home, Up ... Ins, Del), not its digits and
  // point: all of them where NumLock off sends them so (rxvt and the
  // terminals that copy it), the arrows alone in st; "" for none.
  const char* KEYPAD_EDITING;
  // The byte BackSpace sends (127 or 8), 0 where not known. Where it is
  // 127, a byte 8 is Ctrl-H (or Ctrl-BackSpace, which sends the same).
  uint8_t BACKSPACE;
  // The byte Ctrl-BackSpace sends where BackSpace sends the other of 8 and
  // 127 and Ctrl-H comes as a sequence of its own; 0 where nothing tells
  // them apart.
  uint8_t CTRL_BACKSPACE;
  // The front end has asked what the terminal is and the primary answer
  // has not come yet (cleared when it comes).
  bool AWAITING_ANSWERS;
  ANSWERS HEARD;
  std::vector<KEY_STRING> EXTRA;
};

// Empties what the decoder holds and has heard (the answers too), with the
// default lone-Esc limit and the plain keypad and BackSpace (what it sends
// not known). UTF8: the
// terminal sends UTF-8. The key strings in EXTRA are kept: they come from
// the terminal's description, not from what it sent.
void RESET(DECODER& D, bool UTF8);

// The lone-Esc limit an ESCDELAY value names, read as ncurses reads it (a
// whole number of milliseconds, in C notation); ESC_TIMEOUT_MS when it is
// missing or no such number, at most ESC_LIMIT_MAX_MS.
uint32_t ESC_LIMIT_OF(const char* ESCDELAY);

// Takes N bytes that arrived at NOW_MS; appends the events they complete.
void FEED(DECODER& D, const uint8_t* BYTES, size_t N, uint64_t NOW_MS, std::vector<EVENT>& OUT);

// Lets time pass: a lone Esc, or Esc with one character, left alone for
// the lone-Esc limit becomes the Esc key or that character's Alt key; a
// begun sequence or skip left SEQUENCE_TIMEOUT_MS since its last byte is
// dropped (a held Esc [ or Esc O then being the Alt key of its character).
void TIME_PASSED(DECODER& D, uint64_t NOW_MS, std::vector<EVENT>& OUT);

// Milliseconds until TIME_PASSED would settle something; -1 when nothing is held.
int MS_TO_TIMEOUT(const DECODER& D, uint64_t NOW_MS);

// The length of the Ctrl-C that starts at BYTES (the byte 3, or Ctrl-C in
// either keyboard mode's form, whole within the N bytes), 0 when none does:
// the front end takes Ctrl-C out of what it reads at once, ahead of
// anything still waiting to be decoded.
size_t BREAK_AT(const uint8_t* BYTES, size_t N);

}   // namespace term_input
