// SPDX-License-Identifier: MIT
// The index that the choice of an obituary finds its candidates in, made
// once per load. Internal to the engine: the choice reads it, the loader
// makes it, the stores keep it.
#ifndef GRINDLE_OBIT_CHOOSE_H_
#define GRINDLE_OBIT_CHOOSE_H_

#include <cstddef>
#include <vector>

namespace grindle::obit {

struct ObitState;
struct Selector;

// For each killer type and weapon of a death, the selectors that may answer
// it: those with messages whose killer type and weapon fit it, in file
// order, up to the first whose other four fields fit every death (no later
// one can answer). A death's code has a slot of its own from 0 to the
// highest code that a selector names in that field; every other code shares
// the last slot, which only the field's wildcards fit.
struct SelectorIndex {
  // The table it was made for: a table that has since grown, shrunk or moved
  // (a host's own selectors) is walked whole instead.
  const Selector* Table = nullptr;
  std::size_t Size = 0;
  int KillerSlots = 0;
  int WeaponSlots = 0;
  // Positions in Selectors; row killerSlot * WeaponSlots + weaponSlot.
  // Empty while no index was made.
  std::vector<std::vector<int>> Candidates;
};

// Makes st's index for its Selectors as they are. Throws std::bad_alloc,
// leaving st without an index: the choice then walks the whole table.
void IndexSelectors(ObitState& st);

}  // namespace grindle::obit

#endif  // GRINDLE_OBIT_CHOOSE_H_
