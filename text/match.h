// SPDX-License-Identifier: MIT
// Case-blind matching and highlight markup, shared by every parser of the
// command line, the settings file and the definition file.
#ifndef GRINDLE_TEXT_MATCH_H_
#define GRINDLE_TEXT_MATCH_H_

#include <cstring>
#include <string>
#include <string_view>

#include "text/api.h"

GRINDLE_API_BEGIN
namespace grindle::text {

// The character as PrefixMatch compares it: a to z as A to Z, every other
// byte as it is (the top half holds highlighted characters).
constexpr char FoldLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// 1 when text begins with prefix, 0 otherwise. Only the letters a to z fold
// to upper case; the end of a view counts as a terminator, so a text shorter
// than the prefix never matches, and a zero byte in the prefix ends it.
// After 999999 equal characters the prefix counts as matched.
int PrefixMatch(std::string_view prefix, std::string_view text);

// 0 when both texts are equal under the same folding, -1 otherwise (never an
// ordering). Texts that agree in their first 99999 characters are equal.
int TextEquals(std::string_view a, std::string_view b);

// TextEquals calls texts equal that agree in this many characters.
inline constexpr std::size_t kEqualsBudget = 99999;

// A hash under TextEquals' rules: of the text up to its first zero byte and
// at most kEqualsBudget characters, with a to z taken as A to Z. Texts that
// TextEquals calls equal hash alike, so a map hashed by it and compared by
// TextEquals finds what a walk comparing with TextEquals would find. Texts
// that differ only in the 0x20 bit of some characters (`[` and `{`) also
// hash alike.
// Inline: every Substitution reference a load checks or a rendering fills
// is hashed here, and the call cost as much as hashing a short name.
inline std::size_t FoldedHash(std::string_view text) {
  const std::size_t length = text.size() < kEqualsBudget ? text.size() : kEqualsBudget;
  // FNV-1a; a 32-bit size_t keeps the basis's low half, as WebAssembly builds do.
  // Each character is hashed with its 0x20 bit cleared: one step that takes a
  // to z to A to Z as FoldLetter does, and also a few bytes that TextEquals
  // keeps apart to one value ('{' and '[', 0xE1 and 0xC1), which only lets
  // such texts share a hash.
  std::size_t hash = static_cast<std::size_t>(14695981039346656037ull);
  for (std::size_t i = 0; i < length && text[i] != '\0'; ++i)
    hash = (hash ^ (static_cast<unsigned char>(text[i]) & 0xDFu)) * 1099511628211u;
  return hash;
}

// Whether both texts hold the same bytes. Names are short: a loop inline
// costs what the call of memcmp costs before it compares, and leaves the
// caller without a call to save its registers around.
inline bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  return i == a.size();
}

// A table keyed by views of names, as the engine finds a Substitution by
// name: hashed by FoldedHash, compared as TextEquals compares. A name mostly
// comes spelt as its table key was, and texts equal byte for byte are equal
// under any folding: that test is a third of the general one's cost for a
// short name.
struct FoldedNameHash {
  std::size_t operator()(std::string_view name) const { return FoldedHash(name); }
};
struct SameFoldedName {
  bool operator()(std::string_view a, std::string_view b) const {
    return SameBytes(a, b) || TextEquals(a, b) == 0;
  }
};

// The highlight marker that text begins with, as ApplyHighlight reads it:
// "<b>" opens, "</b>" closes, either case; its length in Length. The one
// reading of the markup, for ApplyHighlight and the tools that look for
// markup left open.
// Inline: a rendering reads each '<' it writes here.
enum HighlightMarker : int { kNoMarker, kOpenMarker, kCloseMarker };
inline HighlightMarker MarkerAt(std::string_view text, std::size_t* length = nullptr) {
  std::size_t n = 0;
  HighlightMarker marker = kNoMarker;
  if (text.size() >= 3 && text[0] == '<') {
    if (FoldLetter(text[1]) == 'B' && text[2] == '>') {
      n = 3;
      marker = kOpenMarker;
    } else if (text.size() >= 4 && text[1] == '/' && FoldLetter(text[2]) == 'B' &&
               text[3] == '>') {
      n = 4;
      marker = kCloseMarker;
    }
  }
  if (length) *length = n;
  return marker;
}

// Removes every "<b>" and "</b>" marker (either case) from the zero-terminated
// text in place and flips the top bit of every character between an opening
// and the next closing marker, newlines excepted. Returns the number of
// characters written before the new terminator.
int ApplyHighlight(char* text);

// Flips the top bit of every character of the zero-terminated text except
// newlines; markers are not interpreted.
void HighlightAll(char* text);

// Reads a decimal integer the way C's atoi does (leading white space, an
// optional sign, digits up to the first other character) but in a defined
// way: a value beyond the 32-bit range is clamped to INT_MIN or INT_MAX.
// Returns false, leaving value untouched, when no digit follows.
bool ReadInteger(std::string_view text, int& value);

}  // namespace grindle::text
GRINDLE_API_END

#endif  // GRINDLE_TEXT_MATCH_H_
