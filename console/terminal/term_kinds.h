// Terminal kinds: what the terminal is and what it does, decided once at
// start-up from TERM, the environment, the terminal's description
// (terminfo) and the answers to the start-up queries: the display's
// abilities, the keys the decoder reads beside its own forms, the modes the
// session sets and puts back, and whether the questions are worth asking.
#pragma once
#include <cstdint>
#include <string>

#include "console/sequences/term_input.h"
#include "console/sequences/term_output.h"

namespace term_kinds {

// The terminals and multiplexers their answers tell apart, as far as that
// changes what the display may use.
enum class ANSWERED : uint8_t {
  NOTHING,
  OTHER,
  XTERM,
  KITTY,
  VTE,
  TMUX,
  SCREEN,
  MOSH,
  ZUTTY,
  MLTERM,
  KONSOLE
};

// Which terminal the answers heard so far come from.
ANSWERED WHO_ANSWERED(const term_input::ANSWERS& A);

// Adds the key strings of the terminal named TERM that no description
// lists: st's Delete and Insert outside application keypad mode.
void TERMINAL_KEYS(term_input::DECODER& D, const char* TERM);

// The keyboard modes a terminal may offer to tell keys apart.
enum class KEYBOARD : uint8_t { PLAIN, KITTY, XTERM };

// Where the program runs, as far as it changes what works. TERM names a
// description, but users often set TERM=xterm-256color inside tmux and GNU
// screen, and over ssh neither multiplexer's variable comes through; so
// the multiplexers are told by their variables, by TERM and by what
// answered the queries at start-up.
struct HOST {
  bool SCREEN;   // GNU screen: no back-colour erase, and it holds a lone Esc
                 // while mouse reporting is on
  bool TMUX;
  bool MOSH;       // mosh: xterm's meta setting does not reach the user's terminal
  bool LINUX;      // the Linux console: no mouse reports, its own cursor shapes
  KEYBOARD KEYS;   // the keyboard mode that tells keys apart, if any
  // The finals of the keypad's application forms that are its editing
  // keys there, as the decoder's KEYPAD_EDITING.
  const char* KEYPAD_EDITING;
};

HOST FIND_HOST(const std::string& TERM, const term_input::ANSWERS& HEARD);

// The terminal's size (of standard output) into CAPS, where it tells one.
void READ_SIZE(term_output::CAPS& CAPS);

// The display's abilities from the terminal's description and the locale.
// False for a terminal whose description says it cannot place its cursor.
bool READ_CAPS(term_output::CAPS& CAPS);

// Whether to ask the terminal what it is (after READ_CAPS).
bool WORTH_ASKING();

// The questions, in one write: what the terminal is (the kitty keyboard
// protocol's flags, name and version, secondary device attributes), the
// modifyOtherKeys level it has and what its BackSpace sends (xterm's mode
// 67), and last the primary device attributes, which every terminal
// answers, after the others.
extern const char QUESTIONS[];

// How long the answers to a question are waited for.
uint32_t ANSWER_LIMIT_MS();

// The key strings of the terminal's description and the lone-Esc limit
// (ESCDELAY), into the decoder.
void READ_KEYS(term_input::DECODER& DECODER);

// What the display, the decoder and the session's modes use where the
// program runs: fills MOUSE_REPORTING and the bytes below.
void FIT_TO_HOST(const HOST& H, term_output::CAPS& CAPS, term_input::DECODER& DECODER);

// Whether the terminal reports the mouse for the session.
extern bool MOUSE_REPORTING;
// The session's modes: sent as it begins (with the saves of the terminal's
// own settings), sent again after a continue that follows their putting
// back, set again after one that did not (nothing pushed a second time on
// a stack of the terminal's), and what undoes them on every way out.
extern std::string START_BYTES, ENTER_BYTES, AGAIN_BYTES, LEAVE_BYTES;

}   // namespace term_kinds
