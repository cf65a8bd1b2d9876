#include "text/random.h"

namespace text {
namespace {
std::uint32_t next = 1;  // the C standard's starting seed
}  // namespace

void SeedRandom(std::uint32_t seed) { next = seed; }

int NextRandom() {
  next = next * 1103515245u + 12345u;  // wraps modulo 2^32, as intended
  return static_cast<int>((next >> 16) & 0x7FFFu);
}

}  // namespace text
