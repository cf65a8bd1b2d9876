#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "obit/obit.h"
#include "text/match.h"
#include "text/random.h"

namespace obit {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = kOnes * 0x80;
constexpr std::size_t kShortName = 16;        // longest name read as two words
constexpr std::size_t kEqualsBudget = 99999;  // characters TextEquals compares

// Folds a to z only, as TextEquals does.
unsigned char Fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// The steps of a lookup are kept inline: a lookup is a few dozen
// instructions, and calls between them would cost as much again.

// Each byte of word folded as Fold folds it: a to z up to A
// to Z, nothing else. In each byte without its top bit (at most 0x7F, so no
// carry leaves a byte) the top bit of low + (0x80 - c) tells low >= c; a
// lower-case letter is at least 'a', below '{', and has no top bit.
[[gnu::always_inline]] inline std::uint64_t FoldBytes(std::uint64_t word) {
  const std::uint64_t low = word & ~kHighs;
  const std::uint64_t atLeastA = low + kOnes * (0x80 - 'a');
  const std::uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = atLeastA & ~pastZ & ~word & kHighs;
  return word - (lower >> 2);  // 0x80 >> 2 is the 32 between the two cases
}

bool HasZeroByte(std::uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; }

template <typename Word>
std::uint64_t Read(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Every character of a name of at most 16, read in two words without a
// loop: for 4 to 16 characters the first and the last 4 or 8 (which may
// overlap), for 1 to 3 the first, middle and last. Two names of the same
// length are equal, folded, exactly when their folded words are; the bytes
// a word leaves unread are set, so that a zero byte is always a character.
struct Words {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

[[gnu::always_inline]] inline Words ReadWords(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  if (n >= 8) return {Read<std::uint64_t>(p), Read<std::uint64_t>(p + n - 8)};
  constexpr std::uint64_t kUnread4 = 0xFFFFFFFF00000000u;
  if (n >= 4) return {Read<std::uint32_t>(p) | kUnread4, Read<std::uint32_t>(p + n - 4) | kUnread4};
  if (n == 0) return {~std::uint64_t{0}, ~std::uint64_t{0}};
  const std::uint64_t three = std::uint64_t{static_cast<unsigned char>(p[0])} |
                              std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                              std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
  return {three | 0xFFFFFFFFFF000000u, ~std::uint64_t{0}};
}

// A name as every lookup sees it: up to its first zero byte, as a C text
// would end, with the hash of that part and, when it is short, its folded
// words. Names that SameName calls equal hash alike.
struct Key {
  std::string_view name;
  std::size_t hash;
  Words folded;  // when name.size() <= kShortName
};

std::size_t Mix(std::uint64_t hash) {
  hash *= 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

[[gnu::always_inline]] inline Key KeyOf(std::string_view name) {
  if (name.size() <= kShortName) {
    const Words raw = ReadWords(name);
    if (!HasZeroByte(raw.first) && !HasZeroByte(raw.last)) {
      const Words folded{FoldBytes(raw.first), FoldBytes(raw.last)};
      return {name, Mix(folded.first ^ (folded.last * 31) ^ name.size()), folded};
    }
  }
  // A long name, or one with a zero byte: cut there, then as above.
  std::size_t n = 0;
  while (n < name.size() && name[n] != '\0') ++n;
  name = name.substr(0, n);
  if (n <= kShortName) {
    const Words raw = ReadWords(name);
    const Words folded{FoldBytes(raw.first), FoldBytes(raw.last)};
    return {name, Mix(folded.first ^ (folded.last * 31) ^ n), folded};
  }
  std::uint64_t hash = n;
  for (const char c : name) hash = hash * 31 + Fold(static_cast<unsigned char>(c));
  return {name, Mix(hash), {}};
}

// TextEquals(stored, key.name) == 0 for a stored name, which has no zero
// byte, and a key name shorter than the comparison's budget: names of
// different lengths then always differ, so only names of the same length
// are compared.
[[gnu::always_inline]] inline bool SameName(std::string_view stored, const Key& key) {
  if (stored.size() != key.name.size()) return false;
  if (stored.size() <= kShortName) {
    const Words raw = ReadWords(stored);
    return FoldBytes(raw.first) == key.folded.first && FoldBytes(raw.last) == key.folded.last;
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (Fold(static_cast<unsigned char>(stored[i])) !=
        Fold(static_cast<unsigned char>(key.name[i])))
      return false;
  }
  return true;
}

// The slot that holds the key's name, or the free slot where it would go.
// A slot keeps its name's hash and folded words, so a probe compares those
// and reads the name itself only when it is long.
[[gnu::always_inline]] inline SubstitutionIndex::Slot& SlotOf(SubstitutionIndex& index,
                                                              const Key& key) {
  const std::size_t mask = index.Slots.size() - 1;
  for (std::size_t i = key.hash;; ++i) {
    SubstitutionIndex::Slot& slot = index.Slots[i & mask];
    if (!slot.Entry) return slot;
    if (slot.Hash != key.hash || slot.Entry->Name.size() != key.name.size()) continue;
    if (key.name.size() <= kShortName
            ? slot.Folded[0] == key.folded.first && slot.Folded[1] == key.folded.last
            : SameName(slot.Entry->Name, key))
      return slot;
  }
}

// Adds s unless a Substitution of its name is there already: the first one
// of a name is the one every lookup finds.
void AddToIndex(SubstitutionIndex& index, const Substitution* s) {
  // At most half full, so every probe ends at an empty slot soon.
  if (2 * (index.Used + 1) > index.Slots.size()) {
    std::vector<SubstitutionIndex::Slot> old(std::max<std::size_t>(16, 2 * index.Slots.size()));
    old.swap(index.Slots);
    const std::size_t mask = index.Slots.size() - 1;
    for (const SubstitutionIndex::Slot& kept : old) {
      if (!kept.Entry) continue;
      std::size_t i = kept.Hash;  // names in the index differ: the first free slot
      while (index.Slots[i & mask].Entry) ++i;
      index.Slots[i & mask] = kept;
    }
  }
  const Key key = KeyOf(s->Name);
  SubstitutionIndex::Slot& slot = SlotOf(index, key);
  if (slot.Entry) return;
  slot = {s, key.hash, {key.folded.first, key.folded.last}};
  ++index.Used;
}

bool IndexIsCurrent(const ObitState& st) {
  const SubstitutionIndex& index = st.SubstitutionNames;
  return index.Head == st.SubstitutionList && index.Made == st.SubstitutionStore.size() &&
         (!index.Tail || !index.Tail->Next);
}

// Either builds the whole index or, when memory runs out, leaves it out of
// date: a half-built one never looks current.
void RebuildIndex(ObitState& st) {
  SubstitutionIndex index;
  for (const Substitution* s = st.SubstitutionList; s; s = s->Next) {
    AddToIndex(index, s);
    index.Tail = s;
  }
  index.Head = st.SubstitutionList;
  index.Made = st.SubstitutionStore.size();
  st.SubstitutionNames = std::move(index);
}

// The list walked from its head, for when the index cannot be had.
const Substitution* WalkList(const ObitState& st, const Key& wanted) {
  for (const Substitution* s = st.SubstitutionList; s; s = s->Next)
    if (SameName(s->Name, wanted)) return s;
  return nullptr;
}

}  // namespace

Substitution* NewSubstitution(std::string_view name, Substitution* current) {
  ObitState& st = State();
  SubstitutionIndex& index = st.SubstitutionNames;
  const bool extendsIndex = current && IndexIsCurrent(st) && current == index.Tail;
  Substitution& made = st.SubstitutionStore.emplace_back();
  // A name ends at a zero byte for every lookup; keeping only that part
  // lets FindSubstitution compare lengths first. The loader's names never
  // hold one.
  made.Name = st.Texts.Store(KeyOf(name).name);
  if (current) current->Next = &made;
  // Kept up to date here, so that lookups while rendering find an index
  // ready and allocate nothing: linked behind the last one of the indexed
  // list, the new one joins it; made alone, it is taken for the head of a
  // new list, as the loader makes its first one. Made any other way, the
  // index is rebuilt when next asked.
  try {
    if (extendsIndex) {
      AddToIndex(index, &made);
      index.Tail = &made;
      index.Made = st.SubstitutionStore.size();
    } else if (!current) {
      SubstitutionIndex fresh;
      AddToIndex(fresh, &made);
      fresh.Head = fresh.Tail = &made;
      fresh.Made = st.SubstitutionStore.size();
      index = std::move(fresh);
    }
  } catch (const std::bad_alloc&) {
    // Out of date now; the next lookup rebuilds it or walks the list.
  }
  return &made;
}

const Substitution* FindSubstitution(std::string_view name) {
  ObitState& st = State();
  const Key wanted = KeyOf(name);
  if (wanted.name.size() >= kEqualsBudget) {
    // Only a host passes a name this long; compared as written.
    for (const Substitution* s = st.SubstitutionList; s; s = s->Next)
      if (text::TextEquals(s->Name, name) == 0) return s;
    return nullptr;
  }
  if (!IndexIsCurrent(st)) {
    try {
      RebuildIndex(st);
    } catch (const std::bad_alloc&) {
      return WalkList(st, wanted);
    }
  }
  if (st.SubstitutionNames.Slots.empty()) return nullptr;
  return SlotOf(st.SubstitutionNames, wanted).Entry;
}

std::optional<std::string_view> PickSubstitution(std::string_view name) {
  const Substitution* s = FindSubstitution(name);
  if (!s || s->EntryCount() == 0) return std::nullopt;
  return s->Entries[text::NextRandom() % s->EntryCount()];
}

}  // namespace obit
