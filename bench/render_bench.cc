// SPDX-License-Identifier: MIT
// Rendering an obituary and a join line: the work of every death and every
// join on a server. An obituary is held against formatting the same line
// with snprintf, the way a server builds such a line without the engine;
// neither rendering may allocate.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/allocations.h"
#include "bench/definitions.h"
#include "bench/renderings.h"
#include "obit/obit.h"
#include "text/random.h"

using namespace grindle;
using grindle::bench::kObituary;
using grindle::bench::LoadSmallEngine;
using grindle::bench::Render;

namespace {

// Sets the allocation count of the timed loop that ran between two counts.
void SetAllocations(benchmark::State& state, std::size_t before) {
  state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - before);
}

void BM_RenderObituary(benchmark::State& state) {
  LoadSmallEngine();
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(Render(kObituary));
  SetAllocations(state, before);
}
BENCHMARK(BM_RenderObituary);

void BM_RenderSnprintf(benchmark::State& state) {
  LoadSmallEngine();
  const bench::ObituaryPieces pieces;
  std::array<char, obit::kObitBufferSize> buffer{};
  for (auto _ : state) {
    pieces.Format(buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderSnprintf);

void BM_RenderJoinMessage(benchmark::State& state) {
  LoadSmallEngine();
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) {
    bench::RenderJoin(templateBuffer, output);
    benchmark::DoNotOptimize(output.data());
  }
  SetAllocations(state, before);
}
BENCHMARK(BM_RenderJoinMessage);

void BM_JoinSnprintf(benchmark::State& state) {
  LoadSmallEngine();
  const bench::JoinPieces pieces;
  std::array<char, obit::kJoinBufferSize> buffer{};
  for (auto _ : state) {
    pieces.Format(buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_JoinSnprintf);

}  // namespace
