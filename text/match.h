// Case-blind matching and highlight markup, shared by every parser of the
// command line, the settings file and the definition file.
#ifndef GRINDLE_TEXT_MATCH_H_
#define GRINDLE_TEXT_MATCH_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

// Inline: every parser and the renderer call these once per character or
// specifier, and a call per character costs more than the comparison.
namespace internal {
inline constexpr std::size_t kPrefixBudget = 999999;
inline constexpr std::size_t kEqualsBudget = 99999;

// Folds a to z only: the top half of the byte range holds highlighted
// characters and must compare only with itself.
inline unsigned char Fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

inline unsigned char At(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}
}  // namespace internal

// 1 when text begins with prefix, 0 otherwise. Only the letters a to z fold
// to upper case; the end of a view counts as a terminator, so a text shorter
// than the prefix never matches. After 999999 equal characters the prefix
// counts as matched.
inline int PrefixMatch(std::string_view prefix, std::string_view text) {
  using internal::At;
  using internal::Fold;
  for (std::size_t i = 0;; ++i) {
    unsigned char p = At(prefix, i);
    if (p == 0) return 1;
    if (i >= internal::kPrefixBudget) return 1;
    if (Fold(p) != Fold(At(text, i))) return 0;
  }
}

// 0 when both texts are equal under the same folding, -1 otherwise (never an
// ordering). Texts that agree in their first 99999 characters are equal.
inline int TextEquals(std::string_view a, std::string_view b) {
  using internal::At;
  using internal::Fold;
  for (std::size_t i = 0;; ++i) {
    if (i >= internal::kEqualsBudget) return 0;
    unsigned char x = At(a, i);
    if (Fold(x) != Fold(At(b, i))) return -1;
    if (x == 0) return 0;
  }
}

// The key under which TextEquals groups texts: the text up to its first zero
// byte and at most 99999 characters, with a to z turned to A to Z. Two texts
// are equal for TextEquals exactly when their keys are equal, so a map keyed
// by it finds what a walk comparing with TextEquals would find.
std::string FoldedKey(std::string_view text);

// Where a and b stand among the (up to) 64 characters of text from base on:
// bit k of first is set when text[base + k] is a, of second when it is b.
// A parser that visits every mark of a text walks these bits instead of
// searching again after each mark, which spares it a branch per mark that
// no predictor can guess.
struct ByteMarks {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

inline ByteMarks FindByteMarks(std::string_view text, std::size_t base, char a, char b) {
  ByteMarks marks;
  const char* p = text.data() + base;
  const std::size_t n = text.size() - base < 64 ? text.size() - base : 64;
  std::size_t k = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    // The flags of the 16 characters from at, shifted down by skip.
    const auto add = [&](std::size_t at, std::size_t skip, std::size_t to) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const auto fa = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, va))) >> skip;
      const auto fb = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, vb))) >> skip;
      marks.first |= std::uint64_t{fa} << to;
      marks.second |= std::uint64_t{fb} << to;
    };
    for (; k + 16 <= n; k += 16) add(k, 0, k);
    // The last few characters: the 16 that end the range, without the ones
    // already seen.
    if (k < n) add(n - 16, k - (n - 16), k);
    return marks;
  }
#endif
  for (; k < n; ++k) {
    marks.first |= std::uint64_t{p[k] == a} << k;
    marks.second |= std::uint64_t{p[k] == b} << k;
  }
  return marks;
}

// The position of the first a or b in text at or after from (at most
// text.size()), or text.size(). Renderers search short runs between marks,
// where a library call costs more than the search: sixteen characters are
// compared at once where the machine allows, and the last block of a text
// overlaps bytes already searched, shifted out of its result.
inline std::size_t FindEitherByte(std::string_view text, std::size_t from, char a, char b) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    auto hits = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, va), _mm_cmpeq_epi8(block, vb))));
    };
    for (; i + 16 <= n; i += 16) {
      if (const unsigned mask = hits(i))
        return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
    if (i >= n) return n;
    // i is past n - 16: drop the flags of the i - (n - 16) bytes before i.
    const unsigned mask = hits(n - 16) >> (i - (n - 16));
    return mask ? i + static_cast<std::size_t>(std::countr_zero(mask)) : n;
  }
#endif
  while (i < n && p[i] != a && p[i] != b) ++i;
  return i;
}

// Inlined with a short word of the engine, the branches for longer texts
// would read past the word's array, but its length never takes them; GCC's
// bounds warnings cannot always tell (they do not in the sanitizer build).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
namespace internal {
// Moves n bytes, sizeof(Piece) <= n <= 2 * sizeof(Piece), as a first and a
// last piece that may overlap, both read before either is written.
template <typename Piece>
inline void MoveHeadAndTail(char* dst, const char* src, std::size_t n) {
  Piece head, tail;
  std::memcpy(&head, src, sizeof head);
  std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
  std::memcpy(dst, &head, sizeof head);
  std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
}
struct Piece16 {
  char bytes[16];
};
}  // namespace internal

// Moves n bytes from src to dst as std::memmove does (the two may overlap),
// but without a library call for the few bytes of a word or a name: up to 32
// bytes are loaded into two pieces that cover them (overlapping in the
// middle) before either is stored, so no store can change a byte still to be
// read.
inline void MoveBytes(char* dst, const char* src, std::size_t n) {
  if (n == 0) return;  // an empty view may carry a null pointer
  if (n > 32) {
    std::memmove(dst, src, n);
  } else if (n >= 16) {
    internal::MoveHeadAndTail<internal::Piece16>(dst, src, n);
  } else if (n >= 8) {
    internal::MoveHeadAndTail<std::uint64_t>(dst, src, n);
  } else if (n >= 4) {
    internal::MoveHeadAndTail<std::uint32_t>(dst, src, n);
  } else {
    const char first = src[0], middle = src[n / 2], last = src[n - 1];
    dst[0] = first;
    dst[n / 2] = middle;
    dst[n - 1] = last;
  }
}
#pragma GCC diagnostic pop

// Removes every "<b>" and "</b>" marker (either case) from the zero-terminated
// text in place and flips the top bit of every character between an opening
// and the next closing marker, newlines excepted. Returns the number of
// characters written before the new terminator.
int ApplyHighlight(char* text);
// The same for a text of length characters whose terminator is at
// text[length], for callers that know it: the pass needs no search for it.
int ApplyHighlight(char* text, std::size_t length);

// Flips the top bit of every character of the zero-terminated text except
// newlines; markers are not interpreted.
void HighlightAll(char* text);

// Reads a decimal integer the way C's atoi does (leading white space, an
// optional sign, digits up to the first other character) but in a defined
// way: a value beyond the 32-bit range is clamped to INT_MIN or INT_MAX.
// Returns false, leaving value untouched, when no digit follows.
bool ReadInteger(std::string_view text, int& value);

}  // namespace text

#endif  // GRINDLE_TEXT_MATCH_H_
