// SPDX-License-Identifier: MIT
#include "bench/allocations.h"

#include <cstdlib>
#include <new>

namespace {

// One thread runs the benchmarks; a plain counter is enough.
std::size_t gAllocations = 0;

// The count goes up before malloc runs, so a failed request is counted too. A size of 0 asks for
// one byte, since malloc(0) may return null and null here has to mean failure.
void* Allocate(std::size_t size) {
  ++gAllocations;
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace grindle::bench {

std::size_t AllocationCount() { return gAllocations; }

}  // namespace grindle::bench

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms count for themselves, because Allocate throws and an exception leaving a
// noexcept function ends the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
