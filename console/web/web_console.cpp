#include "console/web/web_console.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "console/pc.h"
#include "console/sequences/term_glyphs.h"
#include "console/windows/windows_cells.h"
#include "console/windows/windows_keys.h"

// The page's side (console/web/page.js keeps the input queue, draws the
// cells and sounds the speaker).

// Draws the screen: CELLS holds 80 x 25 pairs of (Unicode glyph, console
// attribute: colour adapter bits, UNDERSCORE, BLINKING), of which only the
// rows whose bits ROWS has are new; the cursor at COL, ROW covers SIZE
// percent of its cell from the bottom (0: hidden).
EM_JS(void, JS_DRAW, (const uint32_t* CELLS, int COL, int ROW, int SIZE, uint32_t ROWS),
      { Module.payDraw(HEAPU32.subarray(CELLS >> 2, (CELLS >> 2) + 4000), COL, ROW, SIZE, ROWS); });

// Events typed or clicked since the last take, at most MAX, into P, four
// words each; their count.
EM_JS(int, JS_TAKE_INPUT, (int32_t * P, int MAX), {
  const Q = Module.payInput;
  const N = Math.min(MAX, Q.length / 4);
  HEAP32.set(Q.splice(0, N * 4), P >> 2);
  return N;
});

// Gives the page back to the browser until input comes or MS milliseconds
// pass (MS < 0: until input comes). Nothing runs meanwhile.
EM_ASYNC_JS(void, JS_SLEEP, (int MS), { await Module.paySleep(MS); });

EM_JS(void, JS_TONE, (uint32_t HZ), { Module.payTone(HZ); });

// Tells a page that listens (the checks in other browsers and layouts) of
// each entry given to the keyboard buffer.
EM_JS(void, JS_GIVEN, (int CH, int SCAN), {
  if (Module.payKeyGiven) Module.payKeyGiven(CH, SCAN);
});

namespace web_console {

namespace {

// What the page queues, four words an event (page.js names the same).
enum EVENT : int32_t {
  KEY_DOWN = 1,   // virtual key, UTF-16 unit typed (0: none), control-key state
  KEY_UP = 2,     // the same
  TEXT = 3,       // a code point typed with no key of its own (a phone's keyboard, a paste),
                  // and the one it comes to without accents (0: none)
  BREAK = 4,      // Ctrl-Break
  POINTER = 5     // column, row (from 0), button bits
};
constexpr int EVENT_WORDS = 4;

// The cell's attribute bit that says it blinks (the console attribute's
// own bits end at UNDERSCORE, 8000h, and use none between 80h and it).
constexpr uint32_t BLINKING = 0x4000;

uint32_t CELLS[pc::COLUMNS * pc::ROWS * 2];
bool DRAWN = false, DRAWN_MONO = false;

uint64_t NOW_MS() { return uint64_t(emscripten_get_now()); }

// Hands the page the rows written since it last drew (all of them the
// first time, and when the adapter's kind of attributes changes).
void UPDATE() {
  if (!pc::DISPLAY_CHANGED && DRAWN) return;
  const bool MONO = pc::VIDEO_MODE == 7;
  const uint32_t ROWS = DRAWN && MONO == DRAWN_MONO ? pc::DISPLAY_ROWS_WRITTEN : pc::ALL_ROWS;
  const uint8_t* PAGE = pc::VISIBLE_PAGE();
  for (int R = 0; R < pc::ROWS; ++R) {
    if (!(ROWS & (uint32_t(1) << R))) continue;
    for (int I = R * pc::COLUMNS; I < (R + 1) * pc::COLUMNS; ++I) {
      const uint8_t ATTR = PAGE[2 * I + 1];
      CELLS[2 * I] = term_glyphs::UNICODE_OF(PAGE[2 * I]);
      CELLS[2 * I + 1] =
          windows_cells::ATTRIBUTE_OF(ATTR, MONO, false) | (windows_cells::BLINKS(ATTR, MONO) ? BLINKING : 0);
    }
  }
  const bool ON_SCREEN = pc::CURSOR_COL < pc::COLUMNS && pc::CURSOR_ROW < pc::ROWS;
  const int SIZE = ON_SCREEN ? windows_cells::CURSOR_SIZE(pc::CURSOR_START, pc::CURSOR_END, MONO) : 0;
  JS_DRAW(CELLS, pc::CURSOR_COL, pc::CURSOR_ROW, SIZE, ROWS);
  pc::DISPLAY_CHANGED = false;
  pc::DISPLAY_ROWS_WRITTEN = 0;
  DRAWN = true;
  DRAWN_MONO = MONO;
}

// An entry for the keyboard buffer, held while it is full.
struct HELD_ENTRY {
  uint8_t CH, SCAN;
};
HELD_ENTRY HELD[64];
int HELD_COUNT = 0;

void HAND_ON_HELD() {
  int I = 0;
  while (I < HELD_COUNT && pc::KEYS_ROOM() > 0) {
    pc::KEY_ARRIVED(HELD[I].CH, HELD[I].SCAN);
    ++I;
  }
  for (int J = I; J < HELD_COUNT; ++J) HELD[J - I] = HELD[J];
  HELD_COUNT -= I;
}

void GIVE(const windows_keys::ENTRY& E) {
  if (!E.ANY) return;
  JS_GIVEN(E.CH, E.SCAN);
  if (HELD_COUNT == 0 && pc::KEYS_ROOM() > 0)
    pc::KEY_ARRIVED(E.CH, E.SCAN);
  else if (HELD_COUNT < int(sizeof HELD / sizeof HELD[0]))
    HELD[HELD_COUNT++] = HELD_ENTRY{E.CH, E.SCAN};
}

// Takes what the page has queued, as much as the keyboard buffer has room
// for (the rest waits in the page), and hands it to the machine.
void READ_PAGE() {
  HAND_ON_HELD();
  const int ROOM = pc::KEYS_ROOM() - HELD_COUNT;
  if (ROOM > 0) {
    int32_t BUF[16 * EVENT_WORDS];
    const int MAX = ROOM < 16 ? ROOM : 16;
    const int N = JS_TAKE_INPUT(BUF, MAX);
    for (int I = 0; I < N; ++I) {
      const int32_t* E = BUF + I * EVENT_WORDS;
      switch (E[0]) {
        case KEY_DOWN:
        case KEY_UP:
          GIVE(windows_keys::KEY_RECORD(E[0] == KEY_DOWN, uint16_t(E[1]), uint16_t(E[2]), uint32_t(E[3])));
          break;
        case TEXT: {
          if (E[1] == '\r' || E[1] == '\n') {
            GIVE(windows_keys::ENTRY{true, 13, 28});
            break;
          }
          // The character, or where the code page lacks it what it comes to
          // without its accents.
          int CP = E[1] < 32 ? -1 : term_glyphs::CP437_OF(uint32_t(E[1]));
          if (CP < 0 && E[2] >= 32) CP = term_glyphs::CP437_OF(uint32_t(E[2]));
          if (CP >= 0) GIVE(windows_keys::ENTRY{true, uint8_t(CP), pc::SCAN_OF_CHARACTER(uint8_t(CP))});
          break;
        }
        case BREAK: pc::BREAK_ARRIVED(); break;
        case POINTER: pc::POINTER_REPORTED(E[1], E[2], uint8_t(E[3])); break;
        default: break;
      }
    }
  }
  pc::POINTER_APPLY();
}

// Sleeps at most TIMEOUT_MS (-1: no limit) or until input comes, shorter
// when a click waits for the program, and not at all when keys held
// before can go into the key buffer now; then reads what came. With
// nothing to do the program sleeps at no cost; a look that must not wait
// still gives the page to the browser, so that keys and clicks can come
// in at all.
void WAIT_INPUT(int TIMEOUT_MS) {
  if (HELD_COUNT > 0 && pc::KEYS_ROOM() > 0) TIMEOUT_MS = 0;
  if (pc::POINTER_HELD() && (TIMEOUT_MS < 0 || TIMEOUT_MS > 10)) TIMEOUT_MS = 10;
  JS_SLEEP(TIMEOUT_MS);
  READ_PAGE();
}

// Nothing goes on between two looks at the page: what a look read went to
// the machine then, or waits in the page.
void NO_HAND_ON() {}

void TONE(uint32_t HZ) { JS_TONE(HZ); }

void NO_TEXT(const char*, size_t) {}

[[noreturn]] void CLOSE(int CODE) {
  UPDATE();
  JS_TONE(0);
  // The page learns the code from the runtime's exit.
  std::exit(CODE);
}

}   // namespace

void OPEN() {
  DRAWN = false;
  HELD_COUNT = 0;
  windows_keys::KEYS_LEFT();
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  pc::MOUSE_ATTACHED = true;
  pc::FRONT_END =
      pc::FRONT{pc::LIVE_POLL, pc::LIVE_WAIT, UPDATE, WAIT_INPUT, NO_HAND_ON, NOW_MS, TONE, NO_TEXT, CLOSE};
}

}   // namespace web_console
