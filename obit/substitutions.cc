#include "obit/obit.h"
#include "text/match.h"
#include "text/random.h"

namespace obit {

Substitution* NewSubstitution(std::string_view name, Substitution* current) {
  ObitState& st = State();
  Substitution& made = st.SubstitutionStore.emplace_back();
  made.Name = st.Texts.Store(name);
  if (current) current->Next = &made;
  return &made;
}

const Substitution* FindSubstitution(std::string_view name) {
  // Names that differ in their first character (folded) are turned down
  // before the full comparison, which would stop there too.
  const unsigned char first = text::internal::Fold(text::internal::At(name, 0));
  for (const Substitution* s = State().SubstitutionList; s; s = s->Next) {
    if (text::internal::Fold(text::internal::At(s->Name, 0)) != first) continue;
    if (text::TextEquals(s->Name, name) == 0) return s;
  }
  return nullptr;
}

std::optional<std::string_view> PickSubstitution(std::string_view name) {
  const Substitution* s = FindSubstitution(name);
  if (!s || s->EntryCount() == 0) return std::nullopt;
  return s->Entries[text::NextRandom() % s->EntryCount()];
}

}  // namespace obit
