#include "console/web/web_console.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/pc.h"
#include "console/sequences/term_input.h"
#include "console/sequences/term_output.h"

// The page's side (console/web/shell.js keeps the input queue, the
// terminal and the sound).

// Writes N bytes of terminal output to the page's terminal.
EM_JS(void, JS_WRITE, (const char* P, int N), { Module.payWrite(HEAPU8.slice(P, P + N)); });

// Bytes typed or clicked since the last take, at most MAX, into P; their count.
EM_JS(int, JS_TAKE_INPUT, (uint8_t * P, int MAX), {
  const Q = Module.payInput;
  const N = Math.min(MAX, Q.length);
  HEAPU8.set(Q.splice(0, N), P);
  return N;
});

// Gives the page back to the browser until input comes or MS milliseconds
// pass (MS < 0: until input comes). Nothing runs meanwhile.
EM_ASYNC_JS(void, JS_SLEEP, (int MS), { await Module.paySleep(MS); });

EM_JS(void, JS_TONE, (uint32_t HZ), { Module.payTone(HZ); });

namespace web_console {

namespace {

term_output::CAPS CAPS;
term_output::SHOWN SHOWN;
term_input::DECODER DECODER;
std::vector<term_input::EVENT> EVENTS;

// Mouse reports on (buttons, SGR coordinates), the page's terminal cleared.
constexpr const char* START_BYTES = "\x1b[?1000h\x1b[?1006h\x1b[2J";

uint64_t NOW_MS() { return uint64_t(emscripten_get_now()); }

void UPDATE() {
  if (!pc::DISPLAY_CHANGED && SHOWN.VALID) return;
  CAPS.MONO = pc::VIDEO_MODE == 7;
  const std::string OUT = term_output::RENDER(pc::VISIBLE_PAGE(), pc::CURSOR_COL, pc::CURSOR_ROW,
                                              pc::CURSOR_START, pc::CURSOR_END, CAPS, SHOWN);
  pc::DISPLAY_CHANGED = false;
  if (!OUT.empty()) JS_WRITE(OUT.data(), int(OUT.size()));
}

// Decodes what the page has queued, as much as the keyboard buffer has
// room for (the rest waits in the page), and hands it to the machine.
void READ_PAGE() {
  const int ROOM = pc::KEYS_ROOM() - int(EVENTS.size()) - term_input::MAX_SEQUENCE - 1;
  if (ROOM > 0) {
    uint8_t BUF[4096];
    const int N = JS_TAKE_INPUT(BUF, ROOM < int(sizeof BUF) ? ROOM : int(sizeof BUF));
    if (N > 0) term_input::FEED(DECODER, BUF, size_t(N), NOW_MS(), EVENTS);
  }
  term_input::TIME_PASSED(DECODER, NOW_MS(), EVENTS);
  std::vector<term_input::EVENT> HELD;
  for (const term_input::EVENT& E : EVENTS) {
    switch (E.KIND_OF) {
      case term_input::KIND::KEY:
        if (pc::KEYS_ROOM() > 0)
          pc::KEY_ARRIVED(E.CH, E.SCAN);
        else
          HELD.push_back(E);
        break;
      case term_input::KIND::BREAK: pc::BREAK_ARRIVED(); break;
      case term_input::KIND::MOUSE: pc::POINTER_REPORTED(E.COL, E.ROW, E.BUTTONS); break;
    }
  }
  EVENTS.swap(HELD);
  pc::POINTER_APPLY();
}

// Sleeps at most TIMEOUT_MS (-1: no limit) or until input comes, shorter
// when the decoder has a lone Esc to settle or a mouse report waits for
// the program, and not at all when keys read before can go into the key
// buffer now; then reads what came. With nothing to do the program sleeps
// at no cost; a look that must not wait still gives the page to the
// browser, so that keys and clicks can come in at all.
void WAIT_INPUT(int TIMEOUT_MS) {
  if (!EVENTS.empty() && pc::KEYS_ROOM() > 0) TIMEOUT_MS = 0;
  const int DUE = term_input::MS_TO_TIMEOUT(DECODER, NOW_MS());
  if (DUE >= 0 && (TIMEOUT_MS < 0 || DUE < TIMEOUT_MS)) TIMEOUT_MS = DUE;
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
  const std::string OUT = term_output::RESTORE(CAPS, SHOWN, pc::CURSOR_COL, pc::CURSOR_ROW);
  JS_WRITE(OUT.data(), int(OUT.size()));
  JS_TONE(0);
  // The page learns the code from the runtime's exit.
  std::exit(CODE);
}

}   // namespace

void OPEN() {
  CAPS = term_output::CAPS{};
  CAPS.COLOURS = 16;
  term_input::RESET(DECODER, true);
  pc::ADAPTER_KIND = pc::ADAPTER::VGA;
  pc::MOUSE_ATTACHED = true;
  JS_WRITE(START_BYTES, int(std::string(START_BYTES).size()));
  pc::FRONT_END =
      pc::FRONT{pc::LIVE_POLL, pc::LIVE_WAIT, UPDATE, WAIT_INPUT, NO_HAND_ON, NOW_MS, TONE, NO_TEXT, CLOSE};
}

}   // namespace web_console
