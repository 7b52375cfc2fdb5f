// The scripted sessions of the program that the tools and the benchmarks
// play: which keys take it to each of its screens, in the order a person
// meets them. Each program here builds the session it needs from these
// pieces, so that the keys for a screen are written in one place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace session {

// Keys typed one after the other as the scripted console types them ("\r"
// Enter, "\b" BackSpace), and the screen they bring: the screen when the
// program next waits for a key, or, given AFTER_MS, the screen that many
// milliseconds after the last key (after the step before, for a step
// without keys), taken also in the middle of a wait. The first step of a
// session has no keys: the screen the program starts with.
struct STEP {
  std::string KEYS;
  std::string SCREEN;   // its name; "" for keys that only type into a field
  uint32_t AFTER_MS = 0;
};
using STEPS = std::vector<STEP>;

// The splash at the start, the title and the pay-period question (a key goes
// on from each of the first two).
STEPS OPENING();
// The digits 1 to 9 typed one by one into the empty field, a step each.
STEPS DIGITS();
// At the pay-period question: -1 entered, which is out of range, so a
// message shows; a key, and the field is edited again and emptied.
STEPS FIELD_ERROR();
// N passes from the pay-period question with its field empty: one week, 10
// an hour, 45 hours, the space-bar pause, the report and the continue
// prompt; each pass after the first begun with Y there.
STEPS PASSES(int N);
// No at the continue prompt: the closing, and its last five seconds.
STEPS CLOSING();
// Every screen once: the opening, the field's error, one pass, the closing.
STEPS EVERY_SCREEN();

// The program's machine powered on as the sessions see it (a VGA adapter),
// with nothing queued yet.
void START();
// STEPS queued on the scripted console, each followed by a snapshot named
// after its screen.
void QUEUE(const STEPS& S);
// The program, for script::RUN.
void PROGRAM();

}   // namespace session
