// What the terminal is sent for the opening screens and for each digit typed
// into the first question: the renderer's difference from what the terminal
// already shows, beside the naive way, a full repaint on every update. The
// screens are the program's own, from a scripted run of the same keys the
// terminal benchmark types (tools/session.h); the terminal is an
// xterm-256color.
#include "console/sequences/term_output.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/script/script.h"
#include "tools/session.h"

namespace {

// The splash, the title, the pay-period question, then the question after
// each of the digits 1 to 9.
const std::vector<script::SCREEN>& SCREENS() {
  static const std::vector<script::SCREEN> ALL = [] {
    session::START();
    session::QUEUE(session::OPENING());
    session::QUEUE(session::DIGITS());
    return script::RUN(session::PROGRAM, 16).SHOTS;
  }();
  return ALL;
}

term_output::CAPS XTERM() {
  term_output::CAPS C;
  C.COLOURS = 16;   // 256 colours, of which the PC's sixteen are used
  C.DECSCUSR = false;
  C.CVVIS = "\x1b[?12;25h";
  return C;
}

std::string DRAW(const script::SCREEN& S, const term_output::CAPS& C, term_output::SHOWN& ON_TERMINAL) {
  return term_output::RENDER(S.CELLS, S.CURSOR_COL - 1, S.CURSOR_ROW - 1, S.CURSOR_START, S.CURSOR_END, C,
                             ON_TERMINAL);
}

// The terminal as it stands before each screen when every update is a diff.
std::vector<term_output::SHOWN> BEFORE_EACH(const term_output::CAPS& C) {
  std::vector<term_output::SHOWN> STATES;
  term_output::SHOWN S{};
  term_output::FORGET(S);
  for (const script::SCREEN& SCREEN : SCREENS()) {
    STATES.push_back(S);
    DRAW(SCREEN, C, S);
  }
  return STATES;
}

// Screens FIRST to LAST (indices into SCREENS), each drawn from the terminal
// as it was, or from scratch when FULL.
void RENDER_RUN(benchmark::State& STATE, size_t FIRST, size_t LAST, bool FULL, const char* PER) {
  const std::vector<script::SCREEN>& ALL = SCREENS();
  if (ALL.size() != 12) {
    STATE.SkipWithError("the scripted run did not show the twelve screens");
    return;
  }
  const term_output::CAPS C = XTERM();
  const std::vector<term_output::SHOWN> STATES = BEFORE_EACH(C);
  size_t BYTES = 0, MOST = 0, UPDATES = 0;
  for (auto _ : STATE) {
    for (size_t I = FIRST; I <= LAST; ++I) {
      term_output::SHOWN S = STATES[I];
      if (FULL) term_output::FORGET(S);
      const std::string OUT = DRAW(ALL[I], C, S);
      benchmark::DoNotOptimize(OUT.data());
      if (UPDATES < LAST - FIRST + 1) {
        BYTES += OUT.size();
        MOST = std::max(MOST, OUT.size());
        ++UPDATES;
      }
    }
  }
  STATE.counters[PER] = double(BYTES) / double(UPDATES);
  STATE.counters["most_bytes"] = double(MOST);
  STATE.SetItemsProcessed(STATE.iterations() * int64_t(LAST - FIRST + 1));
}

void BM_RENDER_TYPED_DIGIT_DIFF(benchmark::State& STATE) {
  RENDER_RUN(STATE, 3, 11, false, "bytes_per_digit");
}
void BM_RENDER_TYPED_DIGIT_FULL_REPAINT(benchmark::State& STATE) {
  RENDER_RUN(STATE, 3, 11, true, "bytes_per_digit");
}
BENCHMARK(BM_RENDER_TYPED_DIGIT_DIFF);
BENCHMARK(BM_RENDER_TYPED_DIGIT_FULL_REPAINT);

// Each of the opening screens on its own, as the terminal gets it.
void BM_RENDER_SCREEN(benchmark::State& STATE) {
  const size_t I = size_t(STATE.range(0));
  RENDER_RUN(STATE, I, I, STATE.range(1) != 0, "bytes");
}
BENCHMARK(BM_RENDER_SCREEN)
    ->ArgNames({"screen", "full"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1});

}   // namespace
