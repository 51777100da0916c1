// The F8 sort of a full window: 800 File entries of one directory put in order by each method
// and direction, the list then redrawn with the bar on its row, as sort_window does after the
// dialog. The order starts from the directory's own order at each iteration.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "config/config_block.h"
#include "pc/frontend/null_front_end.h"
#include "pc/machine.h"
#include "tvn/app/program.h"
#include "tvn/listing/sort.h"
#include "tvn/window/file_list.h"
#include "tvn/window/sort_files.h"

namespace {

// A program whose window 0 holds 800 entries as a directory might: names in no order, a tenth of
// them directories, sizes and dates with many equal values.
struct FullWindow {
  FullWindow()
      : machine(std::make_unique<pc::Machine>(pc::Options{}, std::make_unique<pc::NullFrontEnd>())),
        p(std::make_unique<tvn::Program>(*machine)) {
    std::mt19937 random(1988);
    tvn::DirectoryWindows& d = p->windows;
    tvn::Listing& w = d.slots[0];
    for (int i = 0; i < tvn::kPoolEntries; ++i) {
      tvn::FileEntry& e = d.pool.entries[size_t(i)];
      char name[16];
      std::snprintf(name, sizeof name, "F%07u", unsigned(random() % 10000000));
      std::memset(e.bytes.data(), ' ', tvn::entry::kNameAndExtensionSize);
      std::memcpy(e.bytes.data(), name, 8);
      static constexpr const char* kExtensions[] = {"TXT", "EXE", "   ", "DOC", "BAK"};
      std::memcpy(e.bytes.data() + tvn::entry::kExtension, kExtensions[random() % 5], 3);
      const bool directory = random() % 10 == 0;
      e.bytes[tvn::entry::kAttribute] = directory ? tvn::attribute::kDirectory : 0x20;
      pc::store32(e.bytes.data() + tvn::entry::kTime, uint32_t(0x10000000 + random() % 4096));
      pc::store32(e.bytes.data() + tvn::entry::kSize, directory ? 0 : uint32_t(random() % 2048));
      d.pool.order[size_t(i)] = int16_t(i);
      ++(directory ? w.directory_count : w.file_count);
    }
    w.first_index = 0;
    w.last_index = tvn::kLastPoolIndex;
    directory_order = d.pool.order;
  }
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<tvn::Program> p;
  std::array<int16_t, tvn::kPoolEntries> directory_order{};
};

void BM_SortWindow(benchmark::State& state) {
  static FullWindow window;
  tvn_configuration.sort_method = uint8_t(state.range(0));
  tvn_configuration.sort_direction = uint8_t(state.range(1));
  for (auto _ : state) {
    window.p->windows.pool.order = window.directory_order;
    tvn::sort_window(*window.p);
    benchmark::DoNotOptimize(window.p->windows.pool.order.data());
  }
  state.SetItemsProcessed(state.iterations() * tvn::kPoolEntries);
}

BENCHMARK(BM_SortWindow)
    ->ArgNames({"method", "descending"})
    ->ArgsProduct({{config::kSortName, config::kSortExtension, config::kSortSize,
                    config::kSortDate},
                   {config::kAscending, config::kDescending}})
    ->Unit(benchmark::kMicrosecond);

// The sort alone, without drawing.
void BM_ShellSortOnly(benchmark::State& state) {
  static FullWindow window;
  const tvn::EntryComparison compare =
      tvn::comparison_for(uint8_t(state.range(0)), config::kAscending);
  for (auto _ : state) {
    window.p->windows.pool.order = window.directory_order;
    tvn::shell_sort(window.p->windows.pool.order, window.p->windows.pool.entries, compare);
    benchmark::DoNotOptimize(window.p->windows.pool.order.data());
  }
}

BENCHMARK(BM_ShellSortOnly)
    ->ArgName("method")
    ->DenseRange(config::kSortName, config::kSortDate)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
