// SPDX-License-Identifier: MIT
#include "obit/test_alloc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace grindle::obit {

AllocationHooks& Allocations() {
  static AllocationHooks hooks;
  return hooks;
}

}  // namespace grindle::obit

namespace {

// Counts one allocation and says whether the hooks let it through.
bool MayAllocate() {
  grindle::obit::AllocationHooks& hooks = grindle::obit::Allocations();
  if (hooks.counting) ++hooks.count;
  if (hooks.allowed == 0) {
    ++hooks.failures;
    if (hooks.failOnce) hooks.allowed = -1;
    return false;
  }
  if (hooks.allowed > 0) --hooks.allowed;
  return true;
}

void* Allocate(std::size_t size) {
  if (!MayAllocate()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Kept out of line: inlined into a new-expression, the free() of the
// replacement looks mismatched to GCC.
[[gnu::noinline]] void* operator new(std::size_t size) { return Allocate(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return Allocate(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#ifndef _WIN32
// Every fopen of this binary comes here (obit/CMakeLists.txt links it with
// --wrap=fopen): the stream's buffer is memory the C library asks for.
extern "C" std::FILE* __real_fopen(const char* path, const char* mode);
extern "C" std::FILE* __wrap_fopen(const char* path, const char* mode) {
  if (!MayAllocate()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_fopen(path, mode);
}
#endif
