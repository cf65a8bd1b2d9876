// Rendering an obituary, choosing one among many selectors, and rendering a
// join line: the work of every death and every join on a server. Each one is
// paired with its lower bound, copying the finished text ("_Baseline").
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>

#include "bench/definitions.h"
#include "obit/loader.h"
#include "obit/obit.h"
#include "text/random.h"

namespace {

// Loads a definition file from memory into a fresh engine, with no log.
void LoadEngine(const std::string& definitions, int maxSelectors) {
  bench::QuietStdout quiet;  // the loader's summary line
  obit::State() = obit::ObitState{};
  obit::State().MaxSelectors = maxSelectors;
  obit::LoadObitText(definitions);
}

struct RenderCase {
  const char* name;
  const char* templateText;
};

// What authors write: names only; names, pronouns, body and power words,
// substitutions and markup; and a long line of plain text.
constexpr RenderCase kRenderCases[] = {
    {"names", "$V was blasted by $K"},
    {"full",
     "<b>$K</b> %splat% $V all over %place%, and $HISV %limb% went with $HIMV; $SHEK laughed "
     "as $V was $G by a $Qrocket -- %taunt%"},
    {"long",
     "$V learned the hard way that standing in the middle of the big open courtyard while "
     "$K was holding the railgun on the balcony above was not the brightest idea of the "
     "evening, and the whole server saw it happen"},
};

// The lower bound of a rendering: the finished text copied into a buffer of
// the obituary's size, terminator included.
void CopyFinishedText(benchmark::State& state, const std::string& finished) {
  std::array<char, obit::kJoinBufferSize> buffer{};  // room for either kind
  for (auto _ : state) {
    std::memcpy(buffer.data(), finished.data(), finished.size() + 1);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(finished.size()));
}

void BM_RenderObituary(benchmark::State& state) {
  const RenderCase& c = kRenderCases[state.range(0)];
  LoadEngine(bench::MakeSmallDefinitions(), 1000);
  text::SeedRandom(1);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const char* text = obit::RenderObituary("Victim", "Killer", c.templateText, 1, 2, 2, 2);
    benchmark::DoNotOptimize(text);
    bytes += std::strlen(text);
  }
  state.SetLabel(c.name);
  state.SetBytesProcessed(static_cast<long long>(bytes));
}
BENCHMARK(BM_RenderObituary)->DenseRange(0, std::size(kRenderCases) - 1);

void BM_RenderObituary_Baseline(benchmark::State& state) {
  const RenderCase& c = kRenderCases[state.range(0)];
  LoadEngine(bench::MakeSmallDefinitions(), 1000);
  text::SeedRandom(1);
  const std::string finished = obit::RenderObituary("Victim", "Killer", c.templateText, 1, 2, 2, 2);
  state.SetLabel(c.name);
  CopyFinishedText(state, finished);
}
BENCHMARK(BM_RenderObituary_Baseline)->DenseRange(0, std::size(kRenderCases) - 1);

// The death that only the last of the selectors fits.
const char* ChooseLast() { return obit::ChooseObituary("Victim", "Killer", 3, 1, 2, 12, 2, 2); }

void BM_ChooseObituary(benchmark::State& state) {
  const int selectors = static_cast<int>(state.range(0));
  LoadEngine(bench::MakeChoiceDefinitions(selectors), selectors + 1);
  if (static_cast<int>(obit::State().Selectors.size()) != selectors ||
      obit::State().ErrorCount != 0) {
    state.SkipWithError("the choice definitions did not load whole");
    return;
  }
  text::SeedRandom(1);
  for (auto _ : state) benchmark::DoNotOptimize(ChooseLast());
}
BENCHMARK(BM_ChooseObituary)->Arg(1000);

// The lower bound of a choice: the same walk over the same table with the
// six tests written out in place, then copying the finished text.
void BM_ChooseObituary_Baseline(benchmark::State& state) {
  const int selectors = static_cast<int>(state.range(0));
  LoadEngine(bench::MakeChoiceDefinitions(selectors), selectors + 1);
  text::SeedRandom(1);
  const std::string finished = ChooseLast();
  std::array<char, obit::kObitBufferSize> buffer{};
  const std::vector<obit::Selector>& table = obit::State().Selectors;
  for (auto _ : state) {
    const obit::Selector* winner = nullptr;
    for (const obit::Selector& s : table) {
      if (s.MessageCount() != 0 && (s.KillerType == 0 || s.KillerType == 1 || s.KillerType == 3) &&
          (s.WeaponType == 0 || s.WeaponType == 80 || s.WeaponType == 12) &&
          (s.PowerType == 0 || s.PowerType == 1 || s.PowerType == 2) &&
          (s.KillerGender == 0 || s.KillerGender == 4 || s.KillerGender == 1) &&
          (s.VictimGender == 0 || s.VictimGender == 4 || s.VictimGender == 2) &&
          (s.BodyState == 0 || s.BodyState == 4 || s.BodyState <= 2)) {
        winner = &s;
        break;
      }
    }
    benchmark::DoNotOptimize(winner);
    std::memcpy(buffer.data(), finished.data(), finished.size() + 1);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ChooseObituary_Baseline)->Arg(1000);

// The join line as the report renders it: a stored template copied into the
// template buffer, rendered for "Player".
constexpr const char* kJoinTemplate = "<b>$N</b> joined, %taunt%; $SHE cracks $HIS knuckles";

void BM_RenderJoinMessage(benchmark::State& state) {
  LoadEngine(bench::MakeSmallDefinitions(), 1000);
  text::SeedRandom(1);
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  const std::size_t length = std::strlen(kJoinTemplate);
  for (auto _ : state) {
    std::memcpy(templateBuffer.data(), kJoinTemplate, length + 1);
    obit::RenderJoinMessage(templateBuffer, output, "Player", 1);
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_RenderJoinMessage);

void BM_RenderJoinMessage_Baseline(benchmark::State& state) {
  LoadEngine(bench::MakeSmallDefinitions(), 1000);
  text::SeedRandom(1);
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  std::strcpy(templateBuffer.data(), kJoinTemplate);
  obit::RenderJoinMessage(templateBuffer, output, "Player", 1);
  CopyFinishedText(state, output.data());
}
BENCHMARK(BM_RenderJoinMessage_Baseline);

}  // namespace
