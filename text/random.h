// The one random sequence of the process: the example generator of the C
// standard on a 32-bit state, so that a seed gives the same draws on every
// platform (the platform's rand() does not).
#ifndef GRINDLE_TEXT_RANDOM_H_
#define GRINDLE_TEXT_RANDOM_H_

#include <cstdint>

namespace text {

// Restarts the sequence. The program seeds it once from the clock; tests seed
// it to get known draws.
void SeedRandom(std::uint32_t seed);

// The next value of the sequence, 0 to 32767.
int NextRandom();

}  // namespace text

#endif  // GRINDLE_TEXT_RANDOM_H_
