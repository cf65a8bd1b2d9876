#include "obit/stores.h"

#include <memory>
#include <utility>

namespace obit {
namespace {

// The live state; ReloadObitFiles() swaps another one in.
std::unique_ptr<ObitState>& LiveState() {
  static std::unique_ptr<ObitState> live = std::make_unique<ObitState>();
  return live;
}

}  // namespace

void StoresDeleter::operator()(Stores* stores) const { delete stores; }

ObitState& State() { return *LiveState(); }

// Swaps state with the live one; the engine's own step of a reload.
void SwapLiveState(std::unique_ptr<ObitState>& state) { std::swap(LiveState(), state); }

Stores& StoresOf(ObitState& st) {
  if (!st.Storage) st.Storage.reset(new Stores);
  return *st.Storage;
}

std::string_view StoreText(ObitState& st, std::string_view text) {
  return StoresOf(st).Texts.emplace_back(text);
}

}  // namespace obit
