// The sessions the web page's browser test plays, with the screens the
// scripted console shows for them, as JSON on standard output: for each
// run its steps (what to do: keys, Alt and a letter, a click on a cell,
// Ctrl-C) and the screen that follows each, cell by cell (glyph, PC
// foreground and background), cursor included; then its exit code and the
// tones it sounded. The browser test does the same and compares.
#include <cstdio>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/script/script.h"
#include "console/sequences/term_glyphs.h"
#include "tools/session.h"

namespace {

enum class DO { KEYS, ALT, CLICK, BREAK };
struct ACTION {
  DO WHAT;
  std::string KEYS;        // KEYS: typed as the scripted console types them; ALT: the letter
  int COL = 0, ROW = 0;    // CLICK: the cell, from 0
  uint32_t AFTER_MS = 0;   // the screen this long after the action, not at the next key wait
};
using RUN_STEPS = std::vector<ACTION>;

// The whole program: the opening (a click on the title, which goes on only
// for a key), a refused letter in the number field (a beep), the field's
// error and its editing keys, one pass with the rate taken by a click on
// its field and Alt-D ending the pause, the closing.
// The splash as it stands once drawn whole (it is drawn a piece at a time).
const ACTION SPLASH = {DO::KEYS, "", 0, 0, 9000};

// A cell inside the questions' field. Both clicks land there: the page's
// terminal reports the pointer only with a button, so the pointer moves
// from one click to the next, and a click that comes with motion is read
// as motion, not as the button.
constexpr int FIELD_COL = 36, FIELD_ROW = 14;

RUN_STEPS EVERY_SCREEN() {
  RUN_STEPS OUT = {
      SPLASH, {DO::KEYS, "x"}, {DO::CLICK, "", FIELD_COL, FIELD_ROW}, {DO::KEYS, "x"}, {DO::KEYS, "a"}};
  for (const session::STEP& S : session::FIELD_ERROR()) OUT.push_back({DO::KEYS, S.KEYS});
  for (const session::STEP& S : session::PASSES(1)) {
    if (S.SCREEN == "report") {
      OUT.push_back({DO::ALT, "d"});
    } else if (S.SCREEN == "hours") {
      // The rate typed, then taken with the left button instead of Enter.
      OUT.push_back({DO::KEYS, S.KEYS.substr(0, S.KEYS.find('\r'))});
      OUT.push_back({DO::CLICK, "", FIELD_COL, FIELD_ROW});
    } else {
      OUT.push_back({DO::KEYS, S.KEYS});
    }
  }
  for (const session::STEP& S : session::CLOSING()) OUT.push_back({DO::KEYS, S.KEYS, 0, 0, S.AFTER_MS});
  return OUT;
}

// Started again: Ctrl-C at the first question.
RUN_STEPS BROKEN_OFF() {
  RUN_STEPS OUT = {SPLASH, {DO::KEYS, "x"}, {DO::KEYS, "x"}};
  OUT.push_back({DO::BREAK, ""});
  return OUT;
}

void QUEUE(const RUN_STEPS& STEPS) {
  // Where the page last saw the pointer: nowhere before the first click,
  // whose report moves nothing; each later one moves it from there.
  int COL = -1, ROW = -1;
  for (size_t I = 0; I < STEPS.size(); ++I) {
    const ACTION& A = STEPS[I];
    switch (A.WHAT) {
      case DO::KEYS:
        if (!A.KEYS.empty()) script::TYPE(A.KEYS);
        break;
      case DO::ALT: script::EXTENDED(32); break;   // Alt-D's scan code
      case DO::CLICK:
        if (COL >= 0) script::MOUSE_MOVE(A.COL - COL, A.ROW - ROW);
        COL = A.COL;
        ROW = A.ROW;
        script::CLICK(1);
        break;
      case DO::BREAK: script::CTRL_BREAK(); break;
    }
    if (A.AFTER_MS)
      script::SNAPSHOT_IN(std::to_string(I), A.AFTER_MS);
    else
      script::SNAPSHOT(std::to_string(I));
  }
}

void PRINT_STRING(const std::string& S) {
  std::putchar('"');
  for (const char C : S) {
    if (C == '"' || C == '\\')
      std::printf("\\%c", C);
    else if (uint8_t(C) < 32)
      std::printf("\\u%04x", unsigned(uint8_t(C)));
    else
      std::putchar(C);
  }
  std::putchar('"');
}

void PRINT_SCREEN(const script::SCREEN* S) {
  if (!S) {
    std::printf("null");
    return;
  }
  std::printf("{\"cursor\":[%d,%d,%s],\"cells\":[", S->CURSOR_COL - 1, S->CURSOR_ROW - 1,
              S->CURSOR_HIDDEN() ? "false" : "true");
  for (int I = 0; I < pc::COLUMNS * pc::ROWS; ++I) {
    char G[5] = {};
    term_glyphs::UTF8(term_glyphs::UNICODE_OF(S->CELLS[2 * I]), G);
    const uint8_t A = S->CELLS[2 * I + 1];
    std::printf(I ? "," : "");
    PRINT_STRING(G);
    std::printf(",%d,%d", A & 15, (A >> 4) & 7);
  }
  std::printf("]}");
}

void PRINT_RUN(const RUN_STEPS& STEPS) {
  session::START();
  script::RESET(true);
  QUEUE(STEPS);
  const script::RESULT R = script::RUN(session::PROGRAM, int(STEPS.size()) + 1);
  std::printf("{\"exit\":%d,\"tones\":[", R.EXIT_CODE);
  for (size_t I = 0; I < R.TONES.size(); ++I)
    std::printf("%s[%llu,%u]", I ? "," : "", (unsigned long long)R.TONES[I].START_MS, R.TONES[I].HZ);
  std::printf("],\"steps\":[");
  for (size_t I = 0; I < STEPS.size(); ++I) {
    const ACTION& A = STEPS[I];
    static const char* const NAMES[] = {"keys", "alt", "click", "break"};
    std::printf("%s{\"do\":\"%s\",\"keys\":", I ? ",\n" : "", NAMES[int(A.WHAT)]);
    PRINT_STRING(A.KEYS);
    std::printf(",\"col\":%d,\"row\":%d,\"after\":%u,\"screen\":", A.COL, A.ROW, A.AFTER_MS);
    PRINT_SCREEN(R.SHOT(std::to_string(I)));
    std::printf("}");
  }
  std::printf("]}");
}

}   // namespace

int main() {
  std::printf("[");
  PRINT_RUN(EVERY_SCREEN());
  std::printf(",\n");
  PRINT_RUN(BROKEN_OFF());
  std::printf("]\n");
}
