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
#include "obit/obit.h"
#include "text/random.h"

using namespace grindle;

namespace {

// A fresh engine with the generated Substitutions and join templates.
void LoadSmallEngine() {
  bench::QuietStdout quiet;  // the loader's summary line
  bench::ResetEngine(1000);
  bench::LoadFromMemory(bench::MakeSmallDefinitions());
  text::SeedRandom(1);
}

// What an author writes: names, pronouns, the body and power words and
// three Substitutions. kPieces are its specifiers and references in order,
// and kFormat the same line with one %s for each of them.
constexpr const char* kObituary =
    "$K %splat% $V all over %place%; $HISV %limb% flew off as $SHEK laughed, $G by a $Qrocket";
constexpr const char* kPieces[] = {"$K",     "%splat%", "$V", "%place%", "$HISV",
                                   "%limb%", "$SHEK",   "$G", "$Q"};
constexpr const char* kFormat =
    "%s %s %s all over %s; %s %s flew off as %s laughed, %s by a %srocket";

// The death every obituary benchmark renders: killer male, victim female,
// Quad, gibbed.
const char* Render(const char* templateText) {
  return obit::RenderObituary("Victim", "Killer", templateText, 1, 2, 2, 2);
}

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
  std::array<std::string, std::size(kPieces)> v;  // what the engine makes of each piece
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = Render(kPieces[i]);
  std::array<char, obit::kObitBufferSize> buffer{};
  for (auto _ : state) {
    std::snprintf(buffer.data(), buffer.size(), kFormat, v[0].c_str(), v[1].c_str(), v[2].c_str(),
                  v[3].c_str(), v[4].c_str(), v[5].c_str(), v[6].c_str(), v[7].c_str(),
                  v[8].c_str());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderSnprintf);

// The join line as the report renders it: a stored template copied into the
// template buffer, rendered for "Player".
constexpr const char* kJoinTemplate = "<b>$N</b> joined, %taunt%; $SHE cracks $HIS knuckles";

void BM_RenderJoinMessage(benchmark::State& state) {
  LoadSmallEngine();
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  const std::size_t length = std::strlen(kJoinTemplate);
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) {
    std::memcpy(templateBuffer.data(), kJoinTemplate, length + 1);
    obit::RenderJoinMessage(templateBuffer, output, "Player", 1);
    benchmark::DoNotOptimize(output.data());
  }
  SetAllocations(state, before);
}
BENCHMARK(BM_RenderJoinMessage);

// The same join line with snprintf: one %s for the name, the Substitution
// and each pronoun, the markup written as it stands.
constexpr const char* kJoinPieces[] = {"$N", "%taunt%", "$SHE", "$HIS"};
constexpr const char* kJoinFormat = "<b>%s</b> joined, %s; %s cracks %s knuckles";

void BM_JoinSnprintf(benchmark::State& state) {
  LoadSmallEngine();
  std::array<std::string, std::size(kJoinPieces)> v;  // what the engine makes of each piece
  obit::JoinBuffer work{};
  obit::JoinBuffer output{};
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::strcpy(work.data(), kJoinPieces[i]);
    obit::RenderJoinMessage(work, output, "Player", 1);
    v[i] = output.data();
  }
  std::array<char, obit::kJoinBufferSize> buffer{};
  for (auto _ : state) {
    std::snprintf(buffer.data(), buffer.size(), kJoinFormat, v[0].c_str(), v[1].c_str(),
                  v[2].c_str(), v[3].c_str());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_JoinSnprintf);

}  // namespace
