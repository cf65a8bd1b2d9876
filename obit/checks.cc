// The checks a template gets when the loader stores it: references to
// Substitutions that do not exist (yet) or are never closed, and "$"
// specifiers that its kind of message does not know. They only report; the
// template is stored and rendered as written.
#include <array>
#include <bit>
#include <cstdint>

#include "obit/log.h"
#include "obit/obit.h"
#include "text/match.h"

namespace obit {
namespace {

// Tried in this order; the first that the text begins with is stepped over
// whole, so "$HIMSELF" in a join message is "$HIM" and plain letters.
constexpr std::string_view kJoinSpecifiers[] = {"$N", "$HIS", "$HIM", "$HERSELF", "$SHE"};

constexpr std::string_view kObitSpecifiers[] = {"$V",    "$K",    "$HISK",     "$HISV",
                                                "$HIMK", "$HIMV", "$HERSELFV", "$HERSELFK",
                                                "$SHEK", "$SHEV", "$Q",        "$G"};

// PrefixMatch(token, text) for a token of capitals and '$', as every token
// here is, when the first known characters of both are already equal: the
// token needs no folding and a text shorter than the token cannot match.
bool StartsWithToken(std::string_view text, std::string_view token, std::size_t known) {
  if (text.size() < token.size()) return false;
  for (std::size_t i = known; i < token.size(); ++i)
    if (text::internal::Fold(static_cast<unsigned char>(text[i])) !=
        static_cast<unsigned char>(token[i]))
      return false;
  return true;
}

// The tokens of a list grouped by their second character, each group in
// list order. Only tokens with the same second character can both begin a
// text, so trying just the group of the character after a '$' finds the
// same first match as trying the whole list in order.
template <std::size_t N>
struct TokenGroups {
  std::array<unsigned char, 256> first{};  // 1 + index of the group's first token; 0: none
  std::array<unsigned char, N> next{};     // 1 + index of the group's next token; 0: none
};

template <std::size_t N>
constexpr TokenGroups<N> GroupTokens(const std::string_view (&list)[N]) {
  static_assert(N < 255);
  TokenGroups<N> groups;
  for (std::size_t i = N; i-- > 0;) {
    const auto second = static_cast<unsigned char>(list[i][1]);
    groups.next[i] = groups.first[second];
    groups.first[second] = static_cast<unsigned char>(i + 1);
  }
  return groups;
}

constexpr auto kJoinGroups = GroupTokens(kJoinSpecifiers);
constexpr auto kObitGroups = GroupTokens(kObitSpecifiers);

// The length of the first token of list that rest (beginning with '$')
// begins with, or 0.
template <std::size_t N>
std::size_t KnownTokenLength(const std::string_view (&list)[N], const TokenGroups<N>& groups,
                             std::string_view rest) {
  if (rest.size() < 2) return 0;  // every token has two characters at least
  const unsigned char second = text::internal::Fold(static_cast<unsigned char>(rest[1]));
  for (unsigned k = groups.first[second]; k != 0; k = groups.next[k - 1])
    if (StartsWithToken(rest, list[k - 1], 2)) return list[k - 1].size();
  return 0;
}

template <std::size_t N>
void ScanSpecifiers(const std::string_view (&list)[N], const TokenGroups<N>& groups,
                    std::string_view text, int line) {
  std::size_t i = 0;
  while ((i = text.find('$', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    if (const std::size_t known = KnownTokenLength(list, groups, rest)) {
      i += known;
      continue;
    }
    ObitState& st = State();
    ReportProblem(st, kUnknownSpecifier, line,
                  Format("ERROR: line %d: Can't understand $ specifier starting with '%.*s'\n",
                         line, Width(rest), rest.data()),
                  "--> ", text);
    ++i;  // the characters after a bad '$' are scanned in turn
  }
}

// KnownTokenLength(kObitSpecifiers, ...) written out: every obituary
// template passes through here at load time, and the tokens are few. No
// token begins another, so the order of the list makes no difference here.
//
// Most tokens are two characters long ($V, $K, $Q, $G): a table of the
// character after the '$' settles those without a branch on which one it
// is.
constexpr std::array<unsigned char, 256> kShortObitTokens = [] {
  std::array<unsigned char, 256> lengths{};
  for (const unsigned char c : {'V', 'K', 'Q', 'G'}) lengths[c] = lengths[c + 32] = 2;
  return lengths;
}();

std::size_t ObitTokenLength(std::string_view rest) {
  const auto at = [rest](std::size_t i) -> unsigned char {
    return text::internal::Fold(text::internal::At(rest, i));
  };
  const auto isWho = [](unsigned char c) { return c == 'K' || c == 'V'; };
  const unsigned char second = text::internal::At(rest, 1);
  if (kShortObitTokens[second] != 0) return kShortObitTokens[second];
  switch (text::internal::Fold(second)) {
    case 'H':
      if (at(2) == 'I') return (at(3) == 'S' || at(3) == 'M') && isWho(at(4)) ? 5 : 0;
      return at(2) == 'E' && at(3) == 'R' && at(4) == 'S' && at(5) == 'E' && at(6) == 'L' &&
                     at(7) == 'F' && isWho(at(8))
                 ? 9
                 : 0;
    case 'S':
      return at(2) == 'H' && at(3) == 'E' && isWho(at(4)) ? 5 : 0;
    default:
      return 0;
  }
}

// Both checks of a template in one pass, without a word to the log: true
// when neither would find a problem. Nearly every template passes, so the
// reports, with their own order, are left to the checks themselves.
//
// The specifier scan steps over each known token, but a token is '$' and
// letters, so it never steps over a '$' or a '%': a template passes when
// every '$' in it begins a known token and its '%'s, paired in order, close
// references to defined Substitutions. The marks are visited through bit
// masks of 64 characters at a time, the '$'s of a block and then its '%'s.
template <typename TokenLength>
bool PassesChecks(TokenLength tokenLength, std::string_view text) {
  std::size_t open = std::string_view::npos;  // the '%' of an open reference
  for (std::size_t base = 0; base < text.size(); base += 64) {
    const text::ByteMarks marks = text::FindByteMarks(text, base, '$', '%');
    bool known = true;
    for (std::uint64_t dollars = marks.first; dollars != 0; dollars &= dollars - 1)
      known &= tokenLength(text.substr(base + std::countr_zero(dollars))) != 0;
    if (!known) return false;
    for (std::uint64_t percents = marks.second; percents != 0; percents &= percents - 1) {
      const std::size_t at = base + std::countr_zero(percents);
      if (open == std::string_view::npos) {
        open = at;
      } else {
        if (!FindSubstitution(text.substr(open + 1, at - open - 1))) return false;
        open = std::string_view::npos;
      }
    }
  }
  return open == std::string_view::npos;
}

}  // namespace

void CheckJoinMessage(std::string_view text, int line) {
  const auto joinToken = [](std::string_view rest) {
    return KnownTokenLength(kJoinSpecifiers, kJoinGroups, rest);
  };
  if (PassesChecks(joinToken, text)) return;
  CheckSubstitutionRefs(text, line);
  CheckJoinSpecifiers(text, line);
}

void CheckObitMessage(std::string_view text, int line) {
  if (PassesChecks(ObitTokenLength, text)) return;
  CheckSubstitutionRefs(text, line);
  CheckObitSpecifiers(text, line);
}

void CheckSubstitutionRefs(std::string_view text, int line) {
  std::size_t open = text.find('%');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      const std::string_view rest = text.substr(open);
      ObitState& st = State();
      ReportProblem(st, kUnclosedSubstitution, line,
                    Format("ERROR: line %d: Started substitution '%.*s' with no closing %%\n", line,
                           Width(rest), rest.data()),
                    "--> ", text);
      return;  // nothing after an unclosed '%' is a reference
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (!FindSubstitution(name)) {
      ObitState& st = State();
      ReportProblem(st, kUndefinedSubstitution, line,
                    Format("ERROR: line %d: Substitution '%.*s' not defined!\n", line, Width(name),
                           name.data()),
                    "--> ", text);
    }
    open = text.find('%', close + 1);  // a closing '%' never opens another
  }
}

void CheckJoinSpecifiers(std::string_view text, int line) {
  ScanSpecifiers(kJoinSpecifiers, kJoinGroups, text, line);
}

void CheckObitSpecifiers(std::string_view text, int line) {
  ScanSpecifiers(kObitSpecifiers, kObitGroups, text, line);
}

}  // namespace obit
