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

// The first size of a names index.
constexpr std::size_t kFirstNameSlots = 16;

// The empty slot where a search for hash in slots ends. slots is a power of
// two in size and never full.
std::size_t EmptySlotFor(const std::vector<NameSlot>& slots, std::size_t hash) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = hash & mask;
  while (slots[i].First) i = (i + 1) & mask;
  return i;
}

// Doubles the index's slots, or makes its first ones. Throws
// std::bad_alloc, leaving the index as it was.
void GrowNames(NameIndex& names) {
  std::vector<NameSlot> grown(names.Slots.empty() ? kFirstNameSlots : 2 * names.Slots.size());
  for (const NameSlot& slot : names.Slots)
    if (slot.First) grown[EmptySlotFor(grown, slot.Hash)] = slot;
  names.Slots.swap(grown);
}

}  // namespace

const Substitution* FindFirstOfName(const NameIndex& names, std::string_view name) {
  if (names.Count == 0) return nullptr;
  const std::size_t hash = text::FoldedHash(name);
  const std::size_t mask = names.Slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = names.Slots[i];
    if (!slot.First) return nullptr;
    if (slot.Hash == hash && text::SameFoldedName{}(slot.First->Name, name)) return slot.First;
  }
}

void AddFirstOfName(NameIndex& names, const Substitution& made) {
  if (FindFirstOfName(names, made.Name)) return;
  // At most half the slots taken, so that searches stay short.
  if (2 * (names.Count + 1) > names.Slots.size()) GrowNames(names);
  const std::size_t hash = text::FoldedHash(made.Name);
  names.Slots[EmptySlotFor(names.Slots, hash)] = {hash, &made};
  ++names.Count;
}

void ForgetNames(NameIndex& names) {
  std::fill(names.Slots.begin(), names.Slots.end(), NameSlot{});
  names.Count = 0;
}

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
