#include "obit/stores.h"

#include <memory>
#include <utility>

#include "text/random.h"

namespace obit {
namespace {

// The default state, made on first use.
ObitState& DefaultState() {
  static ObitState state;
  return state;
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

std::string_view StoreText(ObitState& st, std::string_view text) {
  return StoresOf(st).Texts.emplace_back(text);
}

}  // namespace obit
