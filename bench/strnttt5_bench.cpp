// Fixed-decimal text of typical money values: REAL_TO_STR(x, 2) beside the
// standard library's shortest path for the same job, std::to_chars(fixed, 2).
#include "ui/strnttt5.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

namespace {

// Money amounts from 0 to 10^8: whole cents, plus some with a third decimal
// (rates times hours), as the pay report shows them.
const std::vector<double>& MONEY_VALUES() {
  static const std::vector<double> VALUES = [] {
    std::mt19937_64 RNG(42);
    std::vector<double> V(4096);
    for (std::size_t I = 0; I < V.size(); ++I) {
      const uint64_t K = RNG() % 10000000001ULL;
      V[I] = (I % 4 == 3) ? static_cast<double>(K) / 1000.0 : static_cast<double>(K) / 100.0;
    }
    return V;
  }();
  return VALUES;
}

void BM_REAL_TO_STR_2(benchmark::State& STATE) {
  const std::vector<double>& V = MONEY_VALUES();
  std::size_t I = 0;
  for (auto _ : STATE) {
    std::string S = STRNTTT5::REAL_TO_STR(V[I], 2);
    benchmark::DoNotOptimize(S);
    I = (I + 1) & (V.size() - 1);
  }
  STATE.SetItemsProcessed(STATE.iterations());
}
BENCHMARK(BM_REAL_TO_STR_2);

void BM_TO_CHARS_FIXED_2(benchmark::State& STATE) {
  const std::vector<double>& V = MONEY_VALUES();
  std::size_t I = 0;
  char BUF[64];
  for (auto _ : STATE) {
    const auto RES = std::to_chars(BUF, BUF + sizeof BUF, V[I], std::chars_format::fixed, 2);
    benchmark::DoNotOptimize(RES.ptr);
    benchmark::ClobberMemory();
    I = (I + 1) & (V.size() - 1);
  }
  STATE.SetItemsProcessed(STATE.iterations());
}
BENCHMARK(BM_TO_CHARS_FIXED_2);

// The same with the result put in a std::string, as REAL_TO_STR has to.
void BM_TO_CHARS_FIXED_2_STRING(benchmark::State& STATE) {
  const std::vector<double>& V = MONEY_VALUES();
  std::size_t I = 0;
  char BUF[64];
  for (auto _ : STATE) {
    const auto RES = std::to_chars(BUF, BUF + sizeof BUF, V[I], std::chars_format::fixed, 2);
    std::string S(BUF, RES.ptr);
    benchmark::DoNotOptimize(S);
    I = (I + 1) & (V.size() - 1);
  }
  STATE.SetItemsProcessed(STATE.iterations());
}
BENCHMARK(BM_TO_CHARS_FIXED_2_STRING);

// Report figures: right-justified in a width.
void BM_FIXED_TEXT_2_W12(benchmark::State& STATE) {
  const std::vector<double>& V = MONEY_VALUES();
  std::size_t I = 0;
  for (auto _ : STATE) {
    std::string S = STRNTTT5::FIXED_TEXT(V[I], 2, 12);
    benchmark::DoNotOptimize(S);
    I = (I + 1) & (V.size() - 1);
  }
  STATE.SetItemsProcessed(STATE.iterations());
}
BENCHMARK(BM_FIXED_TEXT_2_W12);

}   // namespace
