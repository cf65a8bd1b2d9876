// SPDX-License-Identifier: MIT
#include "obit/stores.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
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

// Offsets are four bytes: a text beyond their reach is as much as memory
// can hold.
std::uint32_t ToOffset(std::size_t offset) {
  const auto narrow = static_cast<std::uint32_t>(offset);
  if (narrow != offset) throw std::bad_alloc();
  return narrow;
}

// Whether text lies in file and is ended by a zero byte there: a template
// the loader ended in place.
bool EndedInFile(const text::FileText& file, std::string_view text) {
  const std::less_equal<const char*> atMost;
  return atMost(file.data(), text.data()) &&
         atMost(text.data() + text.size(), file.data() + file.size()) &&
         text.data()[text.size()] == '\0';
}

// Where text stays in kept: where it lies, when the loader ended it in the
// file; else in a copy behind the file. Throws std::bad_alloc, leaving kept
// as it was.
std::uint32_t KeepOffset(KeptText& kept, std::string_view text) {
  const text::FileText& file = kept.File;
  if (EndedInFile(file, text)) return ToOffset(static_cast<std::size_t>(text.data() - file.data()));
  std::string& copies = kept.Copies;
  const std::size_t at = copies.size();
  const std::uint32_t offset = ToOffset(file.size() + 1 + at);
  copies.resize(at + text.size() + 1);  // zero-filled: the copy's zero byte comes with it
  if (!text.empty()) std::memcpy(copies.data() + at, text.data(), text.size());
  return offset;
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

Stores& MakeStores(ObitState& st) {
  st.Storage.reset(new Stores);
  return *st.Storage;
}

text::FileText& KeepFile(ObitState& st, text::FileText& contents) {
  Stores& stores = StoresOf(st);
  stores.Kept.emplace_back();  // a failure here leaves contents untouched
  stores.Current = &stores.Kept.back();
  std::swap(stores.Current->File, contents);
  return stores.Current->File;
}

std::string_view TextAt(const KeptText& text, std::uint32_t offset) {
  const std::size_t fileEnd = text.File.size() + 1;  // past its zero byte
  return offset < fileEnd ? text.File.data() + offset : text.Copies.data() + (offset - fileEnd);
}

std::string_view MessageList::operator[](std::size_t i) const {
  return TextAt(*stores_->Current, stores_->Messages[run_.First + i]);
}

MessageList SelectorMessages(const ObitState& st, const Selector& selector) {
  const Stores* stores = FindStores(st);
  if (!stores || selector.Messages.Count == 0) return {};
  return {stores, selector.Messages};
}

void AddMessage(ObitState& st, Selector& selector, std::string_view text) {
  Stores& stores = StoresOf(st);
  if (!stores.Current) stores.Current = &stores.Kept.emplace_back();
  std::deque<std::uint32_t>& table = stores.Messages;
  table.push_back(KeepOffset(*stores.Current, text));  // the last step that may fail
  if (selector.Messages.Count == 0)
    selector.Messages.First = static_cast<std::uint32_t>(table.size() - 1);
  ++selector.Messages.Count;
}

void ForgetMessages(ObitState& st) {
  if (!FindStores(st)) return;
  Stores& stores = StoresOf(st);
  stores.Messages.clear();
  stores.Current = nullptr;
}

std::string_view StoreText(ObitState& st, std::string_view text) {
  char* room = ArenaRoom(StoresOf(st).Texts, text.size() + 1);
  if (!text.empty()) std::memcpy(room, text.data(), text.size());  // data() may be null
  room[text.size()] = '\0';
  return {room, text.size()};
}

}  // namespace grindle::obit
