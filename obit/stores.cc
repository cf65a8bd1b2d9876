// SPDX-License-Identifier: MIT
#include "obit/stores.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "text/random.h"

namespace grindle::obit {
namespace {

// The default state, made on first use.
ObitState& DefaultState() {
  static ObitState state;
  return state;
}

// Texts go into blocks of this size; a longer one gets a block of its own.
constexpr std::size_t kArenaBlockSize = 64 * 1024;

// Room for size bytes in the arena's last block, starting a new block when
// they do not fit. Throws std::bad_alloc, leaving the arena as it was.
char* ArenaRoom(TextArena& arena, std::size_t size) {
  if (arena.Blocks.empty() || arena.Capacity - arena.Used < size) {
    const std::size_t capacity = std::max(size, kArenaBlockSize);
    // A failed push_back frees the new block again: nothing has changed.
    // Left uninitialised, as make_unique_for_overwrite would, which some
    // standard libraries (that of the WebAssembly build) do not have yet.
    arena.Blocks.push_back(std::unique_ptr<char[]>(new char[capacity]));
    arena.Used = 0;
    arena.Capacity = capacity;
  }
  char* room = arena.Blocks.back().get() + arena.Used;
  arena.Used += size;
  return room;
}

}  // namespace

void StoresDeleter::operator()(Stores* stores) const { delete stores; }

ObitState& State() { return DefaultState(); }

void SeedObitRandom(ObitState& st, std::uint32_t seed) {
  if (st.OwnRandom)
    text::SeedRandom(st.Random, seed);
  else
    text::SeedRandom(seed);
}

int NextObitRandom(const ObitState& st) {
  return st.OwnRandom ? text::NextRandom(st.Random) : text::NextRandom();
}

Stores& StoresOf(ObitState& st) {
  if (!st.Storage) st.Storage.reset(new Stores);
  return *st.Storage;
}

const Stores* FindStores(const ObitState& st) { return st.Storage.get(); }

std::string& KeepFile(ObitState& st, std::string& contents) {
  std::deque<std::string>& files = StoresOf(st).Files;
  files.emplace_back();  // a failure here leaves contents untouched
  files.back().swap(contents);
  return files.back();
}

std::string_view StoreText(ObitState& st, std::string_view text) {
  char* room = ArenaRoom(StoresOf(st).Texts, text.size() + 1);
  if (!text.empty()) std::memcpy(room, text.data(), text.size());  // data() may be null
  room[text.size()] = '\0';
  return {room, text.size()};
}

}  // namespace grindle::obit
