#include <cstring>

#include "obit/obit.h"
#include "text/match.h"
#include "text/random.h"

namespace obit {
namespace {

// A name compares as far as its first zero byte, as a C text would. Names
// are short: a plain loop costs less than a call.
std::string_view UpToZero(std::string_view name) {
  std::size_t n = 0;
  while (n < name.size() && name[n] != '\0') ++n;
  return name.substr(0, n);
}

// TextEquals(stored, wanted) == 0 for two names without a zero byte, wanted
// shorter than the comparison's budget: names of different lengths then
// always differ, so only names of the same length are compared, character
// by character, first of all their first characters.
bool SameName(std::string_view stored, std::string_view wanted, unsigned char wantedFirst) {
  if (stored.size() != wanted.size()) return false;
  if (wanted.empty()) return true;
  if (text::internal::Fold(static_cast<unsigned char>(stored[0])) != wantedFirst) return false;
  for (std::size_t i = 1; i < wanted.size(); ++i) {
    if (text::internal::Fold(static_cast<unsigned char>(stored[i])) !=
        text::internal::Fold(static_cast<unsigned char>(wanted[i])))
      return false;
  }
  return true;
}

}  // namespace

Substitution* NewSubstitution(std::string_view name, Substitution* current) {
  ObitState& st = State();
  Substitution& made = st.SubstitutionStore.emplace_back();
  // A name ends at a zero byte for every lookup; keeping only that part
  // lets FindSubstitution compare lengths first. The loader's names never
  // hold one.
  made.Name = st.Texts.Store(UpToZero(name));
  if (current) current->Next = &made;
  return &made;
}

const Substitution* FindSubstitution(std::string_view name) {
  const Substitution* s = State().SubstitutionList;
  const std::string_view wanted = UpToZero(name);
  if (wanted.size() >= text::internal::kEqualsBudget) {
    // Only a host passes a name this long; compared as written.
    for (; s; s = s->Next)
      if (text::TextEquals(s->Name, name) == 0) return s;
    return nullptr;
  }
  const unsigned char first = text::internal::Fold(text::internal::At(wanted, 0));
  for (; s; s = s->Next)
    if (SameName(s->Name, wanted, first)) return s;
  return nullptr;
}

std::optional<std::string_view> PickSubstitution(std::string_view name) {
  const Substitution* s = FindSubstitution(name);
  if (!s || s->EntryCount() == 0) return std::nullopt;
  return s->Entries[text::NextRandom() % s->EntryCount()];
}

}  // namespace obit
