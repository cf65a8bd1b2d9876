// SPDX-License-Identifier: MIT
// The obituary and the join line that the rendering benchmarks and the
// instruction count (count_work.cc) render, each with the snprintf call that
// builds the same line without the engine.
#ifndef GRINDLE_BENCH_RENDERINGS_H_
#define GRINDLE_BENCH_RENDERINGS_H_

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "bench/definitions.h"
#include "obit/obit.h"
#include "text/random.h"

namespace grindle::bench {

// A fresh engine with the generated Substitutions and join templates.
inline void LoadSmallEngine() {
  QuietStdout quiet;  // the loader's summary line
  ResetEngine(1000);
  LoadFromMemory(MakeSmallDefinitions());
  text::SeedRandom(1);
}

// What an author writes: names, pronouns, the body and power words and
// three Substitutions. kPieces are its specifiers and references in order,
// and kFormat the same line with one %s for each of them.
inline constexpr const char* kObituary =
    "$K %splat% $V all over %place%; $HISV %limb% flew off as $SHEK laughed, $G by a $Qrocket";
inline constexpr const char* kPieces[] = {"$K",     "%splat%", "$V", "%place%", "$HISV",
                                          "%limb%", "$SHEK",   "$G", "$Q"};
inline constexpr const char* kFormat =
    "%s %s %s all over %s; %s %s flew off as %s laughed, %s by a %srocket";

// The death every obituary benchmark renders: killer male, victim female,
// Quad, gibbed.
inline const char* Render(const char* templateText) {
  return obit::RenderObituary("Victim", "Killer", templateText, 1, 2, 2, 2);
}

// What the engine makes of each piece, for snprintf to put together.
struct ObituaryPieces {
  ObituaryPieces() {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = Render(kPieces[i]);
  }
  void Format(std::array<char, obit::kObitBufferSize>& buffer) const {
    std::snprintf(buffer.data(), buffer.size(), kFormat, v[0].c_str(), v[1].c_str(), v[2].c_str(),
                  v[3].c_str(), v[4].c_str(), v[5].c_str(), v[6].c_str(), v[7].c_str(),
                  v[8].c_str());
  }
  std::array<std::string, std::size(kPieces)> v;
};

// The join line as the report renders it: a stored template copied into the
// template buffer, rendered for "Player".
inline constexpr const char* kJoinTemplate = "<b>$N</b> joined, %taunt%; $SHE cracks $HIS knuckles";

inline void RenderJoin(obit::JoinBuffer& templateBuffer, obit::JoinBuffer& output) {
  std::memcpy(templateBuffer.data(), kJoinTemplate, std::strlen(kJoinTemplate) + 1);
  obit::RenderJoinMessage(templateBuffer, output, "Player", 1);
}

// The same join line with snprintf: one %s for the name, the Substitution
// and each pronoun, the markup written as it stands.
inline constexpr const char* kJoinPieces[] = {"$N", "%taunt%", "$SHE", "$HIS"};
inline constexpr const char* kJoinFormat = "<b>%s</b> joined, %s; %s cracks %s knuckles";

struct JoinPieces {
  JoinPieces() {
    obit::JoinBuffer work{};
    obit::JoinBuffer output{};
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::strcpy(work.data(), kJoinPieces[i]);
      obit::RenderJoinMessage(work, output, "Player", 1);
      v[i] = output.data();
    }
  }
  void Format(std::array<char, obit::kJoinBufferSize>& buffer) const {
    std::snprintf(buffer.data(), buffer.size(), kJoinFormat, v[0].c_str(), v[1].c_str(),
                  v[2].c_str(), v[3].c_str());
  }
  std::array<std::string, std::size(kJoinPieces)> v;
};

}  // namespace grindle::bench

#endif  // GRINDLE_BENCH_RENDERINGS_H_
