// Opening the report window, with and without room on the window stack, and
// a full-screen save and restore, on each display adapter.
#include "ui/winttt5.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "console/pc.h"
#include "console/script/script.h"
#include "ui/ttt5.h"

namespace {

void SET_UP(pc::ADAPTER A) {
  pc::ADAPTER_KIND = A;
  script::RESET();
  TTT5::START_UP();
}

pc::ADAPTER ADAPTER_OF(const benchmark::State& STATE) { return pc::ADAPTER(STATE.range(0)); }

// The report window with the stack kept below full, so that every call saves
// its 62 x 16 cells. Blocks taken by MKWIN are only handed back at
// power-on, so the machine is powered up afresh, untimed, every so often.
void BM_MKWIN_SAVING(benchmark::State& STATE) {
  SET_UP(ADAPTER_OF(STATE));
  int CALLS = 0;
  for (auto _ : STATE) {
    if (++CALLS == 200) {
      STATE.PauseTiming();
      SET_UP(ADAPTER_OF(STATE));
      CALLS = 0;
      STATE.ResumeTiming();
    }
    WINTTT5::WINDOWCOUNTER = WINTTT5::WINDOWCOUNTER % WINTTT5::MAX_WINDOWS;
    WINTTT5::MKWIN(10, 5, 70, 19, 15, 1, 7);
    benchmark::DoNotOptimize(WINTTT5::W_ERROR);
  }
  STATE.SetItemsProcessed(STATE.iterations());
}
BENCHMARK(BM_MKWIN_SAVING)
    ->Arg(int(pc::ADAPTER::VGA))
    ->Arg(int(pc::ADAPTER::CGA))
    ->Arg(int(pc::ADAPTER::MONO));

// The report window on a full stack: drawn only.
void BM_MKWIN_FULL_STACK(benchmark::State& STATE) {
  SET_UP(ADAPTER_OF(STATE));
  for (int I = 0; I < WINTTT5::MAX_WINDOWS; ++I) WINTTT5::MKWIN(10, 5, 70, 19, 15, 1, 7);
  for (auto _ : STATE) {
    WINTTT5::MKWIN(10, 5, 70, 19, 15, 1, 7);
    benchmark::DoNotOptimize(WINTTT5::W_ERROR);
  }
  STATE.SetItemsProcessed(STATE.iterations());
}
BENCHMARK(BM_MKWIN_FULL_STACK)
    ->Arg(int(pc::ADAPTER::VGA))
    ->Arg(int(pc::ADAPTER::CGA))
    ->Arg(int(pc::ADAPTER::MONO));

// The whole screen out and back: 2000 cells each way.
void BM_PARTSAVE_PARTRESTORE_FULL_SCREEN(benchmark::State& STATE) {
  SET_UP(ADAPTER_OF(STATE));
  std::vector<uint8_t> BLOCK(80 * 25 * 2);
  for (auto _ : STATE) {
    WINTTT5::PARTSAVE(1, 1, 80, 25, BLOCK.data());
    WINTTT5::PARTRESTORE(1, 1, 80, 25, BLOCK.data());
    benchmark::ClobberMemory();
  }
  STATE.SetItemsProcessed(STATE.iterations() * 4000);
  STATE.SetLabel("items = cells moved");
}
BENCHMARK(BM_PARTSAVE_PARTRESTORE_FULL_SCREEN)
    ->Arg(int(pc::ADAPTER::VGA))
    ->Arg(int(pc::ADAPTER::CGA))
    ->Arg(int(pc::ADAPTER::MONO));

}   // namespace
