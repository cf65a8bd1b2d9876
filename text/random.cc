// SPDX-License-Identifier: MIT
#include "text/random.h"

namespace grindle::text {
namespace {
// Until the process-wide SeedRandom is called this holds 1, so unseeded draws repeat from run to
// run.
RandomSequence processSequence;
}  // namespace

void SeedRandom(RandomSequence& sequence, std::uint32_t seed) { sequence.Next = seed; }

int NextRandom(RandomSequence& sequence) {
  sequence.Next = sequence.Next * 1103515245u + 12345u;  // wraps modulo 2^32, as intended
  // The low bits repeat with short periods, so bits 16 to 30 are returned: seed 1 steps to
  // 1103527590, which gives 16838.
  return static_cast<int>((sequence.Next >> 16) & 0x7FFFu);
}

void SeedRandom(std::uint32_t seed) { SeedRandom(processSequence, seed); }

int NextRandom() { return NextRandom(processSequence); }

}  // namespace grindle::text
