// Bytes in, events out: the terminal input decoder must never crash, hang or
// give an event outside what a PC keyboard and mouse can give, and whatever
// came, a digit typed after a pause comes through as that digit. The first
// input byte picks UTF-8 or not and splits the rest into reads at times.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/terminal/term_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  if (SIZE == 0) return 0;
  term_input::DECODER D;
  term_input::RESET(D, DATA[0] & 1);
  std::vector<term_input::EVENT> OUT;
  uint64_t NOW = 0;
  size_t I = 1;
  while (I < SIZE) {
    const size_t CHUNK = 1 + (DATA[I - 1] % 7);
    const size_t N = I + CHUNK > SIZE ? SIZE - I : CHUNK;
    term_input::FEED(D, DATA + I, N, NOW, OUT);
    NOW += DATA[I] % 64;
    term_input::TIME_PASSED(D, NOW, OUT);
    I += N;
  }
  NOW += term_input::ESC_TIMEOUT_MS;
  term_input::TIME_PASSED(D, NOW, OUT);
  if (D.LENGTH != 0) std::abort();   // the timeout settles everything held
  const uint8_t DIGIT = '5';
  term_input::FEED(D, &DIGIT, 1, NOW, OUT);
  if (OUT.empty() || OUT.back().KIND_OF != term_input::KIND::KEY || OUT.back().CH != '5') std::abort();
  for (const term_input::EVENT& E : OUT) {
    switch (E.KIND_OF) {
      case term_input::KIND::KEY:
        // A plain key has a character; an extended key a scan code.
        if (E.CH == 0 && E.SCAN == 0) std::abort();
        break;
      case term_input::KIND::MOUSE:
        if (E.COL < 0 || E.ROW < 0 || E.BUTTONS > 3) std::abort();
        break;
      case term_input::KIND::BREAK:
        break;
      default:
        std::abort();
    }
  }
  return 0;
}
