#include <algorithm>
#include <cstdint>
#include <new>

#include "obit/obit.h"
#include "text/match.h"
#include "text/random.h"

namespace obit {
namespace {

// A name as every lookup sees it: up to its first zero byte, as a C text
// would end, with the hash of that part. Names that SameName calls equal
// hash alike.
struct Key {
  std::string_view name;
  std::size_t hash;
};

Key KeyOf(std::string_view name) {
  std::size_t hash = 0;
  std::size_t n = 0;
  for (; n < name.size() && name[n] != '\0'; ++n)
    hash = hash * 31 + text::internal::Fold(static_cast<unsigned char>(name[n]));
  hash = (hash ^ n) * 0x9E3779B97F4A7C15u;
  return {name.substr(0, n), hash ^ (hash >> 29)};
}

// TextEquals(stored, wanted) == 0 for two names without a zero byte, wanted
// shorter than the comparison's budget: names of different lengths then
// always differ, so only names of the same length are compared. Most
// references spell a name as it was defined: bytes that are equal as they
// stand need no folding.
bool SameName(std::string_view stored, std::string_view wanted) {
  if (stored.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (stored[i] != wanted[i] &&
        text::internal::Fold(static_cast<unsigned char>(stored[i])) !=
            text::internal::Fold(static_cast<unsigned char>(wanted[i])))
      return false;
  }
  return true;
}

// The slot that holds the key's name, or the empty slot where it would go.
const Substitution*& SlotOf(SubstitutionIndex& index, const Key& key) {
  const std::size_t mask = index.Slots.size() - 1;
  for (std::size_t i = key.hash;; ++i) {
    const Substitution*& slot = index.Slots[i & mask];
    if (!slot || SameName(slot->Name, key.name)) return slot;
  }
}

// Adds s unless a Substitution of its name is there already: the first one
// of a name is the one every lookup finds.
void AddToIndex(SubstitutionIndex& index, const Substitution* s) {
  // At most half full, so every probe ends at an empty slot soon.
  if (2 * (index.Used + 1) > index.Slots.size()) {
    std::vector<const Substitution*> old(std::max<std::size_t>(16, 2 * index.Slots.size()));
    old.swap(index.Slots);
    for (const Substitution* kept : old)
      if (kept) SlotOf(index, KeyOf(kept->Name)) = kept;
  }
  const Substitution*& slot = SlotOf(index, KeyOf(s->Name));
  if (slot) return;
  slot = s;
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
const Substitution* WalkList(const ObitState& st, std::string_view wanted) {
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
  if (wanted.name.size() >= text::internal::kEqualsBudget) {
    // Only a host passes a name this long; compared as written.
    for (const Substitution* s = st.SubstitutionList; s; s = s->Next)
      if (text::TextEquals(s->Name, name) == 0) return s;
    return nullptr;
  }
  if (!IndexIsCurrent(st)) {
    try {
      RebuildIndex(st);
    } catch (const std::bad_alloc&) {
      return WalkList(st, wanted.name);
    }
  }
  if (st.SubstitutionNames.Slots.empty()) return nullptr;
  return SlotOf(st.SubstitutionNames, wanted);
}

std::optional<std::string_view> PickSubstitution(std::string_view name) {
  const Substitution* s = FindSubstitution(name);
  if (!s || s->EntryCount() == 0) return std::nullopt;
  return s->Entries[text::NextRandom() % s->EntryCount()];
}

}  // namespace obit
