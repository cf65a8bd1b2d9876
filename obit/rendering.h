// SPDX-License-Identifier: MIT
// What rendering an obituary and rendering a join line share inside the
// engine. Both render in one walk of the template; where the walk cannot
// read on piece by piece, the rest of the rendering takes the steps one at
// a time: the references filled into a buffer first, then that text read
// for its specifiers (an obituary) or its five passes (a join line). The
// tests render both ways and compare. Not installed: a host needs only
// obit/obit.h.
#ifndef GRINDLE_OBIT_RENDERING_H_
#define GRINDLE_OBIT_RENDERING_H_

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include "obit/obit.h"

namespace grindle::obit {

// Appends to a fixed buffer and always keeps one byte for the terminator.
// What does not fit is dropped: an overlong text is cut at the buffer's end,
// never written past it. Copies use memmove or go character by character, so
// a host that passes a view of ObitText as a name gets a garbled text, not
// undefined behaviour.
class BoundedWriter {
 public:
  explicit BoundedWriter(std::span<char> buffer) : buffer_(buffer) {}

  void Put(char c) {
    if (!Full()) buffer_[used_++] = c;
  }
  void Append(std::string_view s) {
    const std::size_t n = std::min(s.size(), buffer_.size() - 1 - used_);
    if (n == 0) return;  // an empty view may carry a null pointer
    std::memmove(buffer_.data() + used_, s.data(), n);
    used_ += n;
  }
  // Copies the characters from on up to the first that stops it, at most
  // most of them and as far as there is room; returns how many it copied.
  // Character by character: the text between two signs is short, and a
  // call to search it and another to copy it cost more than the loop.
  template <typename Stop>
  std::size_t CopyUntil(const char* from, std::size_t most, Stop stops) {
    const std::size_t n = std::min(most, buffer_.size() - 1 - used_);
    char* to = buffer_.data() + used_;
    std::size_t i = 0;
    while (i < n && !stops(from[i])) {
      to[i] = from[i];
      ++i;
    }
    used_ += i;
    return i;
  }
  // CopyUntil for text that a character it stops at ends (a zero byte
  // after a template), when the text fits the room: no count to test.
  template <typename Stop>
  std::size_t CopyToStop(const char* from, Stop stops) {
    char* to = buffer_.data() + used_;
    std::size_t i = 0;
    while (!stops(from[i])) {
      to[i] = from[i];
      ++i;
    }
    used_ += i;
    return i;
  }
  std::size_t Room() const { return buffer_.size() - 1 - used_; }
  // Append for a zero-terminated word: copied up to its zero byte, which
  // costs less than measuring a word of a few letters first.
  void AppendWord(const char* word) {
    const std::size_t room = buffer_.size() - 1 - used_;
    char* to = buffer_.data() + used_;
    std::size_t i = 0;
    while (i < room && word[i] != '\0') {
      to[i] = word[i];
      ++i;
    }
    used_ += i;
  }
  bool Full() const { return used_ + 1 >= buffer_.size(); }
  std::size_t Used() const { return used_; }
  // Terminates the text. A zero byte that a name or an entry brought in ends
  // it earlier for every reader, so the length is what std::strlen finds.
  std::size_t Finish() {
    Terminate();
    return std::strlen(buffer_.data());
  }
  // Terminates the text, for a caller that needs no length.
  void Terminate() { buffer_[used_] = '\0'; }

 private:
  std::span<char> buffer_;  // never empty
  std::size_t used_ = 0;
};

// A table of the characters that end a run of plain text, marked from a
// list: a walk tests each character of its text once, not once per kind.
using RunEnds = std::array<bool, 256>;

constexpr RunEnds MarkRunEnds(std::initializer_list<char> ends) {
  RunEnds marked{};
  for (const char c : ends) marked[static_cast<unsigned char>(c)] = true;
  return marked;
}

// The two signs, and a zero byte, which ends an entry (a template is cut
// before its first).
inline constexpr RunEnds kEndsRun = MarkRunEnds({'$', '%', '\0'});

inline bool EndsRun(char c) { return kEndsRun[static_cast<unsigned char>(c)]; }

// Writes the plain text of text from at on to out, as far as left (the
// characters of the filled text still to read) and out's room go, moving
// at past it and counting it off left; true when a character that ends the
// run (by ends) stands at at, false when the text ended or reading did.
inline bool CopyPlain(BoundedWriter& out, std::string_view text, std::size_t& at,
                      std::size_t& left, const RunEnds& ends = kEndsRun) {
  const std::size_t most = std::min(text.size() - at, left);
  const std::size_t n = out.CopyUntil(
      text.data() + at, most, [&ends](char c) { return ends[static_cast<unsigned char>(c)]; });
  left -= n;
  at += n;
  return n < most && !out.Full();
}

// Writes text with its references filled to out, as far as out has room.
// The scan still runs to the end of the text and every reference it
// replaces draws its random value, so the draws of a text do not depend on
// the room it is filled into.
void FillReferences(const ObitState& st, std::string_view text, BoundedWriter& out);

// RenderObituaryMarkup in two steps: the template's references filled into
// a work buffer, then that text read for specifiers.
const char* RenderObituaryInSteps(ObitState& st, std::string_view victim, std::string_view killer,
                                  std::string_view templateText, int killerGender,
                                  int victimGender, int power, int bodyState);

// RenderJoinMarkup in steps: the references filled in place, then the five
// passes, one per specifier.
void RenderJoinInPasses(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                        std::string_view name, int gender);

}  // namespace grindle::obit

#endif  // GRINDLE_OBIT_RENDERING_H_
