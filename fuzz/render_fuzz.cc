// SPDX-License-Identifier: MIT
// Renders arbitrary obituary and join templates for arbitrary names.
//
// Input: six bytes of codes and sizes, then pieces separated by NUL bytes:
//   obituary template, victim name, killer name, join template,
//   entries of the Substitution "x" (one per line), and a text for the
//   highlight markup and for ReplaceAll's token.
// Byte 4 repeats the victim name up to a thousand times, so names of many
// thousand characters are cheap for the fuzzer to reach.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "obit/loader.h"
#include "obit/obit.h"
#include "text/match.h"

using namespace grindle;

namespace {

// Every code the engine knows, 0 (not recognised) and a few it never made.
constexpr int kCodes[] = {0, 1, 2, 3, 4, -1, 5, INT_MAX};

int CodeOf(std::uint8_t byte) { return kCodes[byte % (sizeof kCodes / sizeof kCodes[0])]; }

void AddSubstitution(obit::Substitution*& last, std::string_view name,
                     const std::vector<std::string_view>& entries) {
  obit::ObitState& st = obit::State();
  obit::Substitution* made = obit::NewSubstitution(obit::State(), name, last);
  if (!st.SubstitutionList) st.SubstitutionList = made;
  for (std::string_view e : entries) made->Entries.push_back(obit::StoreText(st, e));
  last = made;
}

// A few Substitutions that bring in specifiers, markup, references, texts
// longer than every buffer, and none at all; "x" takes the input's lines.
void DefineSubstitutions(std::string_view xEntries) {
  obit::Substitution* last = nullptr;
  const std::string longEntry(700, 'L');
  AddSubstitution(last, "weapon", {"rocket", "$K's rail", "<b>BFG</b>", "$SHE"});
  AddSubstitution(last, "long", {longEntry});
  AddSubstitution(last, "", {"%weapon%", "%"});
  AddSubstitution(last, "pct", {"%", "%%", "$", "%long%", "</b>"});
  AddSubstitution(last, "none", {});
  std::vector<std::string_view> lines;
  while (!xEntries.empty()) {
    const std::size_t feed = xEntries.find('\n');
    lines.push_back(xEntries.substr(0, feed));
    if (feed == std::string_view::npos) break;
    xEntries.remove_prefix(feed + 1);
  }
  AddSubstitution(last, "x", lines);
}

void FuzzObituary(std::string_view templateText, std::string_view victim, std::string_view killer,
                  const std::uint8_t* codes) {
  const char* result = obit::RenderObituary(victim, killer, templateText, CodeOf(codes[0]),
                                            CodeOf(codes[1]), CodeOf(codes[2]), CodeOf(codes[3]));
  FUZZ_CHECK(result == obit::State().ObitText.data());
  fuzz::TerminatedLength(result, obit::kObitBufferSize);
}

// The caller's buffer may be larger than the text, exactly as large as the
// text with its terminator, or hold no terminator at all.
void FuzzExpand(std::string_view templateText, std::uint8_t sizeByte) {
  std::size_t size = templateText.size() + 1 + (sizeByte & 0x3f) * 16;
  if (sizeByte & 0x80) size = templateText.size();
  if (size == 0) return;
  std::vector<char> buffer(size, '\0');
  std::memcpy(buffer.data(), templateText.data(), std::min(size, templateText.size()));
  obit::ExpandSubstitutions(buffer);
  fuzz::TerminatedLength(buffer.data(), buffer.size());
}

void FuzzJoin(std::string_view templateText, std::string_view name, int gender) {
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  const std::size_t n = std::min(templateText.size(), templateBuffer.size() - 1);
  std::memcpy(templateBuffer.data(), templateText.data(), n);
  obit::RenderJoinMessage(templateBuffer, output, name, gender);
  fuzz::TerminatedLength(output.data(), output.size());
}

void FuzzReplaceAll(std::string_view input, std::string_view token, std::string_view replacement,
                    std::uint8_t sizeByte) {
  std::vector<char> output(1 + sizeByte % 64);
  const int limits[] = {INT_MIN, -1, 0, 1, static_cast<int>(output.size()), 1024, INT_MAX};
  for (int limit : limits) {
    const int count = obit::ReplaceAll(output, input, token, replacement, limit);
    FUZZ_CHECK(count >= -1);
    fuzz::TerminatedLength(output.data(), output.size());
  }
}

void FuzzHighlight(std::string_view markup) {
  std::string copy(markup);  // zero-terminated, and the piece holds no NUL
  const int written = text::ApplyHighlight(copy.data());
  FUZZ_CHECK(written >= 0 && static_cast<std::size_t>(written) <= markup.size());
  FUZZ_CHECK(copy.c_str()[written] == '\0');
  text::HighlightAll(copy.data());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 6;
  if (size < kHead) return 0;
  const std::vector<std::string_view> parts =
      fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data) + kHead, size - kHead));
  auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };

  fuzz::ResetEngine();
  DefineSubstitutions(part(4));

  std::string victim;
  for (int i = 0; i <= data[4] * 4; ++i) victim += part(1);
  const fuzz::ExactCopy templateText(part(0));
  const fuzz::ExactCopy victimName(victim);
  const fuzz::ExactCopy killerName(part(2));
  const fuzz::ExactCopy joinTemplate(part(3));
  const fuzz::ExactCopy markup(part(5));

  FuzzObituary(templateText.View(), victimName.View(), killerName.View(), data);
  FuzzObituary(joinTemplate.View(), killerName.View(), victimName.View(), data + 1);
  FuzzExpand(templateText.View(), data[5]);
  FuzzJoin(joinTemplate.View(), victimName.View(), CodeOf(data[0]));
  FuzzJoin(templateText.View(), killerName.View(), CodeOf(data[1]));
  FuzzReplaceAll(joinTemplate.View(), markup.View(), victimName.View(), data[5]);
  FuzzHighlight(markup.View());
  return 0;
}
