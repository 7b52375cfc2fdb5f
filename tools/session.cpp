/*
 * Builds key-and-screen lists as plain data, then feeds them to the scripted console. START resets
 * that console, so it comes before QUEUE, and PROGRAM runs once the queue is filled.
 */
#include "tools/session.h"

#include "app/pay.h"
#include "console/pc.h"
#include "console/script/script.h"

namespace session {

STEPS OPENING() { return {{"", "splash"}, {"x", "title"}, {"x", "period"}}; }

STEPS DIGITS() {
  STEPS OUT;
  for (char D = '1'; D <= '9'; ++D) OUT.push_back({std::string(1, D), ""});
  return OUT;
}

// The 7 is typed and erased before -1; the last two BackSpaces remove -1, leaving the empty field
// PASSES needs.
STEPS FIELD_ERROR() { return {{"7\b-1\r", "period error"}, {"x", "period field"}, {"\b\b", ""}}; }

STEPS PASSES(int N) {
  STEPS OUT;
  for (int I = 0; I < N; ++I) {
    // Answers the previous pass's continue prompt, so PASSES(2) gives 6 + 1 + 6 = 13 steps.
    if (I > 0) OUT.push_back({"y", "period again"});
    OUT.insert(OUT.end(), {{"1", ""},
                           {"\r", "rate"},
                           {"10\r", "hours"},
                           {"45\r", "pause"},
                           {" ", "report"},
                           {" ", "continue"}});
  }
  return OUT;
}

STEPS CLOSING() { return {{"n", "farewell", 1000}, {"", "prosper", 5000}}; }

STEPS EVERY_SCREEN() {
  STEPS OUT = OPENING();
  // Order matters: CLOSING's N answers the prompt where PASSES ends.
  for (const STEPS& PART : {FIELD_ERROR(), PASSES(1), CLOSING()})
    OUT.insert(OUT.end(), PART.begin(), PART.end());
  return OUT;
}

void START() {
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  script::RESET();
}

void QUEUE(const STEPS& S) {
  for (const STEP& P : S) {
    if (!P.KEYS.empty()) script::TYPE(P.KEYS);
    if (P.AFTER_MS)
      script::SNAPSHOT_IN(P.SCREEN, P.AFTER_MS);
    else
      script::SNAPSHOT(P.SCREEN);
  }
}

void PROGRAM() { PAY::MAIN(); }

}   // namespace session
