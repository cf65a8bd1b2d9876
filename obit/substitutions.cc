// SPDX-License-Identifier: MIT
#include "obit/loader.h"
#include "text/match.h"
#include "text/random.h"

namespace grindle::obit {

Substitution* NewSubstitution(ObitState& st, std::string_view name, Substitution* current) {
  Stores& stores = StoresOf(st);
  const std::string_view stored = StoreText(st, name);
  Substitution& made = stores.Substitutions.emplace_back();
  made.Name = stored;
  // Before it is linked: when memory runs out here, the list and the names
  // stay in step, and the unlinked record is only never found.
  AddFirstOfName(stores.FirstByName, made);
  if (current) current->Next = &made;
  return &made;
}

const Substitution* FindSubstitution(const ObitState& st, std::string_view name) {
  const Stores* stores = FindStores(st);
  return stores ? FindFirstOfName(stores->FirstByName, name) : nullptr;
}

std::optional<std::string_view> PickSubstitution(const ObitState& st, std::string_view name) {
  const Substitution* s = FindSubstitution(st, name);
  if (!s || s->EntryCount() == 0) return std::nullopt;
  return s->Entries[NextObitRandom(st) % s->EntryCount()];
}

const Substitution* FindSubstitution(std::string_view name) {
  return FindSubstitution(State(), name);
}

std::optional<std::string_view> PickSubstitution(std::string_view name) {
  return PickSubstitution(State(), name);
}

}  // namespace grindle::obit
