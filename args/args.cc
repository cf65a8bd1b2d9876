// SPDX-License-Identifier: MIT
#include "args/args.h"

#include "text/codes.h"
#include "text/match.h"

namespace grindle::args {
namespace {

// One keyword argument of the form keyword=VALUE.
struct KeywordArgument {
  const char* keyword;
  int (*parse)(std::string_view value);
  int TestSelection::*field;
  const char* noEqualsMessage;
  const char* badValueMessage;
};

// Tried in this order, before "all", "none" and "repeats"; the keyword is a
// case-blind prefix of the argument.
constexpr KeywordArgument kKeywordArguments[] = {
    {"kgen", text::ParseGender, &TestSelection::killerGender,
     "ERROR: kgen argument was not of form 'kgen=ARG'\n",
     "ERROR: kgen= argument was not m, n, or f\n"},
    {"vgen", text::ParseGender, &TestSelection::victimGender,
     "ERROR: vgen argument was not of form 'vgen=ARG'\n",
     "ERROR: vgen= argument was not m, n, f, or *\n"},
    {"power", text::ParsePowerType, &TestSelection::power,
     "ERROR: power argument was not of form 'power=ARG'\n",
     "ERROR: power= argument was not q, n, or *\n"},
    {"bstate", text::ParseBodyState, &TestSelection::bodyState,
     "ERROR: bstate argument was not of form 'bstate=ARG'\n",
     "ERROR: bstate= argument was not n, g, m, or *\n"},
    {"killertype", text::ParseKillerType, &TestSelection::killerType,
     "ERROR: killertype argument was not of form 'killertype=ARG'\n",
     "ERROR: killertype= argument was not e, s, w, or *\n"},
    {"weapon", text::ParseWeaponType, &TestSelection::weapon,
     "ERROR: weapon argument was not of form 'weapon=ARG'\n",
     "ERROR: weapon= argument was not valid - see Varnook.txt for values\n"},
};

// Reads "repeats=%d" the way formatted input does, without its overflow: the
// literal must match exactly (lower case), then white space, a sign and at
// least one digit; whatever follows the number is ignored. A number beyond
// 32 bits is clamped.
bool ReadRepeats(std::string_view arg, int& repeats) {
  constexpr std::string_view kLiteral = "repeats=";
  if (arg.substr(0, kLiteral.size()) != kLiteral) return false;
  return text::ReadInteger(arg.substr(kLiteral.size()), repeats);
}

bool ApplyKeyword(const KeywordArgument& k, std::string_view arg, TestSelection& sel,
                  std::string& error) {
  std::optional<std::string_view> value = ValueAfterEquals(arg);
  if (!value) {
    error = k.noEqualsMessage;
    return false;
  }
  int code = k.parse(*value);
  if (code == 0) {
    error = k.badValueMessage;
    return false;
  }
  sel.*k.field = code;
  return true;
}

}  // namespace

bool ReadSelectionArgument(std::string_view arg, TestSelection& sel, bool& none,
                           std::string& error) {
  for (const KeywordArgument& k : kKeywordArguments)
    if (text::PrefixMatch(k.keyword, arg) == 1) return ApplyKeyword(k, arg, sel, error);
  if (text::TextEquals(arg, "all") == 0) {
    const int repeats = sel.repeats;
    sel = TestSelection{};
    sel.repeats = repeats;
    return true;
  }
  if (text::TextEquals(arg, "none") == 0) {
    none = true;
    return true;
  }
  if (text::PrefixMatch("repeats", arg) == 1) {
    if (ReadRepeats(arg, sel.repeats)) return true;
    error = "Error: repeats must be of form 'repeats=NUMBER'\n";
    return false;
  }
  error = "Error: don't understand argument '" + std::string(arg) + "'\n";
  return false;
}

std::optional<std::string_view> ValueAfterEquals(std::string_view arg) {
  std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return arg.substr(equals + 1);
}

}  // namespace grindle::args
