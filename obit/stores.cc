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

// The first size of a names index: a file's few names mostly each get a
// slot of their own.
constexpr std::size_t kFirstNameSlots = 32;

// The hash a slot keeps: the low half of FoldedHash, so that names equal as
// TextEquals compares them still share it.
std::uint32_t SlotHash(std::string_view name) {
  return static_cast<std::uint32_t>(text::FoldedHash(name));
}

// The empty slot where a search for hash in slots ends. slots is a power of
// two in size and never full.
std::size_t EmptySlotFor(const std::vector<NameSlot>& slots, std::uint32_t hash) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = hash & mask;
  while (slots[i].Entry != 0) i = (i + 1) & mask;
  return i;
}

// Doubles the index's slots, or makes its first ones. Throws
// std::bad_alloc, leaving the index as it was.
void GrowNames(NameIndex& names) {
  std::vector<NameSlot> grown(names.Slots.empty() ? kFirstNameSlots : 2 * names.Slots.size());
  for (const NameSlot& slot : names.Slots)
    if (slot.Entry != 0) grown[EmptySlotFor(grown, slot.Hash)] = slot;
  names.Slots.swap(grown);
}

// The Substitution indexed under name, whose hash is hash, or nullptr: the
// search from the name's first slot to the first empty one. names has slots.
const Substitution* SearchNames(const NameIndex& names, std::string_view name,
                                std::uint32_t hash) {
  const std::size_t mask = names.Slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot slot = names.Slots[i];
    if (slot.Entry == 0) return nullptr;
    if (slot.Hash != hash) continue;
    const Substitution* first = names.Firsts[slot.Entry - 1];
    if (text::SameFoldedName{}(first->Name, name)) return first;
  }
}

}  // namespace

const Substitution* FindFirstOfName(const NameIndex& names, std::string_view name) {
  if (names.Firsts.empty()) return nullptr;
  const std::uint32_t hash = SlotHash(name);
  // Mostly the name sits in its first slot, spelt as its Substitution's line
  // spelt it: that is tested without a call, and so without the registers a
  // call makes the search save. Anything else is the whole search.
  const NameSlot slot = names.Slots[hash & (names.Slots.size() - 1)];
  if (slot.Entry != 0 && slot.Hash == hash) {
    const Substitution* first = names.Firsts[slot.Entry - 1];
    if (text::SameBytes(first->Name, name)) return first;
  }
  return SearchNames(names, name, hash);
}

void AddFirstOfName(NameIndex& names, const Substitution& made) {
  const std::uint32_t hash = SlotHash(made.Name);
  if (!names.Slots.empty() && SearchNames(names, made.Name, hash)) return;
  // A slot's entry is four bytes: more names than that reach is more than
  // memory holds.
  const std::uint32_t entry = ToOffset(names.Firsts.size() + 1);
  // At most three quarters of the slots taken, so that searches stay short.
  if (4 * (names.Firsts.size() + 1) > 3 * names.Slots.size()) GrowNames(names);
  names.Firsts.push_back(&made);  // the last step that may fail
  names.Slots[EmptySlotFor(names.Slots, hash)] = {hash, entry};
}

void ForgetNames(NameIndex& names) {
  std::fill(names.Slots.begin(), names.Slots.end(), NameSlot{});
  names.Firsts.clear();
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
