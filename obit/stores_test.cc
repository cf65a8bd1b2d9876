// SPDX-License-Identifier: MIT
#include "obit/stores.h"

#include <cstring>
#include <string>
#include <vector>

#include "obit/test_util.h"

namespace grindle::obit {
namespace {

using StoresTest = ObitTest;

// Every view handed out stays where it was while thousands more texts are
// stored, short ones (kept inside their string) and long ones alike, and
// each is a C text of just its characters.
TEST_F(StoresTest, TextsNeverMoveAndEndInAZeroByte) {
  std::vector<std::string> originals;
  for (int i = 0; i < 5000; ++i)
    originals.push_back(std::string(static_cast<std::size_t>(i % 255), 'a' + i % 26));
  originals.push_back(std::string(200000, 'z'));
  originals.push_back("");
  std::vector<std::string_view> copies;
  for (const std::string& s : originals) copies.push_back(StoreText(State(), s));
  const std::string_view first = copies[1];
  const char* firstData = first.data();
  for (std::size_t i = 0; i < originals.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(originals[i], copies[i]);
    EXPECT_NE(originals[i].data(), copies[i].data());
    EXPECT_EQ('\0', copies[i].data()[copies[i].size()]);
    EXPECT_EQ(originals[i].size(), std::strlen(copies[i].data()));
  }
  EXPECT_EQ(firstData, copies[1].data());
  EXPECT_EQ(std::string(1, 'b'), first);
}

// The stores belong to their state: a fresh state starts with none.
TEST_F(StoresTest, AFreshStateHasNoStores) {
  StoreText(State(), "kept");
  EXPECT_NE(nullptr, FindStores(State()));
  State() = ObitState{};
  EXPECT_EQ(nullptr, FindStores(State()));
  EXPECT_EQ(nullptr, FindSubstitution("anything"));
}

}  // namespace
}  // namespace grindle::obit
