// One full row of text, 80 characters, written with FASTWRITE: straight into
// the cell buffer on a VGA, and through the retrace wait before every access
// on a snow-prone CGA.
#include "ui/fastttt5.h"

#include <benchmark/benchmark.h>

#include <string>

#include "console/pc.h"
#include "console/script/script.h"
#include "ui/ttt5.h"

namespace {

void BM_FASTWRITE_80(benchmark::State& STATE) {
  pc::ADAPTER_KIND = pc::ADAPTER(STATE.range(0));
  script::RESET();
  TTT5::START_UP();
  std::string TEXT;
  for (int I = 0; I < 80; ++I) TEXT += char('A' + I % 26);
  const uint8_t ATTRIBUTE = FASTTTT5::ATTR(15, 1);
  for (auto _ : STATE) {
    FASTTTT5::FASTWRITE(1, 12, ATTRIBUTE, TEXT);
    benchmark::ClobberMemory();
  }
  STATE.SetItemsProcessed(STATE.iterations() * 80);
  STATE.SetLabel(FASTTTT5::SNOWPRONE ? "snow-prone, items = cells" : "items = cells");
}
BENCHMARK(BM_FASTWRITE_80)->Arg(int(pc::ADAPTER::VGA))->Arg(int(pc::ADAPTER::CGA));

}   // namespace
