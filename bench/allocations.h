// SPDX-License-Identifier: MIT
// Counts every allocation of the benchmark program: this program replaces
// the global operator new, so that a path that should allocate nothing is
// seen to.
#ifndef GRINDLE_BENCH_ALLOCATIONS_H_
#define GRINDLE_BENCH_ALLOCATIONS_H_

#include <cstddef>

namespace grindle::bench {

// Calls of operator new (every form) since the program started.
std::size_t AllocationCount();

}  // namespace grindle::bench

#endif  // GRINDLE_BENCH_ALLOCATIONS_H_
