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
// code page 437 glyph: they never begin a sequence. A lone Esc is told from the
// start of a sequence by time: an Esc with nothing after it for ESC_TIMEOUT_MS
// is the Esc key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace term_input {

enum class KIND : uint8_t { KEY, BREAK, MOUSE };

struct EVENT {
  KIND KIND_OF;
  uint8_t CH;        // KEY: the character, 0 for an extended key
  uint8_t SCAN;      // KEY: the BIOS scan code
  int16_t COL;       // MOUSE: the pointer's cell, from 0
  int16_t ROW;
  uint8_t BUTTONS;   // MOUSE: bit 0 left, bit 1 right, as held now
};

// A key string the terminal's description names, taken as that key.
struct KEY_STRING {
  std::string BYTES;
  uint8_t CH;
  uint8_t SCAN;
};

constexpr uint32_t ESC_TIMEOUT_MS = 40;
constexpr int MAX_SEQUENCE = 48;

// What the decoder is skipping: nothing, the rest of a control sequence too
// long to hold, or a control string (OSC, DCS, APC, PM, SOS) up to its
// terminator, and in one the Esc that may begin its terminator. A skip that
// lasts ESC_TIMEOUT_MS from its start is given up.
enum class SKIP : uint8_t { NONE, SEQUENCE, STRING, STRING_ESC };

struct DECODER {
  uint8_t HELD[MAX_SEQUENCE];   // bytes of a sequence not yet complete
  int LENGTH;
  uint64_t SINCE_MS;            // when the first held byte (or the skip) began
  SKIP SKIPPING;
  bool UTF8;                    // bytes above 127 are UTF-8 (else Latin-1)
  uint8_t BUTTONS;              // mouse buttons held, as last reported
  std::vector<KEY_STRING> EXTRA;
};

// Empties the decoder. UTF8: the terminal sends UTF-8.
void RESET(DECODER& D, bool UTF8);

// Adds the key strings of the terminal named TERM that no description
// lists: st's Delete and Insert outside application keypad mode.
void TERMINAL_KEYS(DECODER& D, const char* TERM);

// Takes N bytes that arrived at NOW_MS; appends the events they complete.
void FEED(DECODER& D, const uint8_t* BYTES, size_t N, uint64_t NOW_MS, std::vector<EVENT>& OUT);

// Lets time pass: a sequence left incomplete for ESC_TIMEOUT_MS is settled
// (a lone Esc becomes the Esc key, Esc with one character the Alt key,
// anything longer is dropped), and a skip that long is given up.
void TIME_PASSED(DECODER& D, uint64_t NOW_MS, std::vector<EVENT>& OUT);

// Milliseconds until TIME_PASSED would settle something; -1 when nothing is held.
int MS_TO_TIMEOUT(const DECODER& D, uint64_t NOW_MS);

}  // namespace term_input
