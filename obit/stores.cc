#include "obit/stores.h"

#include <memory>
#include <utility>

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

Stores& StoresOf(ObitState& st) {
  if (!st.Storage) st.Storage.reset(new Stores);
  return *st.Storage;
}

const Stores* FindStores(const ObitState& st) { return st.Storage.get(); }

std::string_view StoreText(ObitState& st, std::string_view text) {
  return StoresOf(st).Texts.emplace_back(text);
}

}  // namespace obit
