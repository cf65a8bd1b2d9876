// SPDX-License-Identifier: MIT
#include "args/args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace grindle::args {
namespace {

struct ValueCase {
  std::string_view arg;
  std::optional<std::string_view> value;
};

TEST(ValueAfterEqualsTest, Table) {
  constexpr ValueCase kCases[] = {
      {"kgen", std::nullopt}, {"", std::nullopt},   // no '=': no text at all
      {"kgen=", ""},          {"=", ""},            // an empty rest is a text
      {"kgen=m", "m"},        {"kgen=x=m", "x=m"},  // behind the first '='
  };
  for (const ValueCase& c : kCases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(c.value, ValueAfterEquals(c.arg));
  }
}

}  // namespace
}  // namespace grindle::args
