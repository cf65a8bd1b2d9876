// SPDX-License-Identifier: MIT
// The random sequence: the example generator of the C standard on a 32-bit
// state, so that a seed gives the same draws on every platform (the
// platform's rand() does not). The process has one; an engine that must not
// share its draws with another keeps a sequence of its own.
#ifndef GRINDLE_TEXT_RANDOM_H_
#define GRINDLE_TEXT_RANDOM_H_

#include <cstdint>

#include "text/api.h"

GRINDLE_API_BEGIN
namespace grindle::text {

// The state of one sequence.
struct RandomSequence {
  std::uint32_t Next = 1;  // the C standard's starting seed
};

// Restarts a sequence.
void SeedRandom(RandomSequence& sequence, std::uint32_t seed);

// The next value of a sequence, 0 to 32767.
int NextRandom(RandomSequence& sequence);

// The process-wide sequence. The program seeds it once from the clock; tests
// seed it to get known draws.
void SeedRandom(std::uint32_t seed);
int NextRandom();

}  // namespace grindle::text
GRINDLE_API_END

#endif  // GRINDLE_TEXT_RANDOM_H_
