// SPDX-License-Identifier: MIT
// The obit_test binary replaces the global allocator once, for every test in
// it: plain malloc and free, which a test can make count allocations (the
// rendering paths must make none) or fail after a number of them (a load must
// survive running out of memory anywhere), for good or just once. Opening a
// file with fopen takes memory too: where the linker can route it here
// (not on Windows), an open counts as an allocation and is refused as one,
// failing with ENOMEM as the C library's does.
#ifndef GRINDLE_OBIT_TEST_ALLOC_H_
#define GRINDLE_OBIT_TEST_ALLOC_H_

namespace grindle::obit {

struct AllocationHooks {
  long allowed = -1;  // allocations that still succeed; -1: all
  bool failOnce = false;  // the refused allocation is the only one: memory comes back
  int failures = 0;   // allocations refused since the last reset
  bool counting = false;
  long count = 0;  // allocations made while counting
};

AllocationHooks& Allocations();

}  // namespace grindle::obit

#endif  // GRINDLE_OBIT_TEST_ALLOC_H_
