// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/match.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

// The zero-terminated text at the start of buffer; a buffer without a
// terminator is read whole.
std::string_view BufferText(const JoinBuffer& buffer) {
  const void* end = std::memchr(buffer.data(), '\0', buffer.size());
  return {buffer.data(),
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data())
              : buffer.size()};
}

// Shown when a definition file gave no templates of the kind asked for:
// one line for joining and leaving alike, so a host never announces nothing.
constexpr std::string_view kFallbackJoin = "$N entered the game\n";

// Copies text into buffer, cut to fit, and terminates it.
void CopyTemplate(JoinBuffer& buffer, std::string_view text) {
  const std::size_t n = std::min(text.size(), buffer.size() - 1);
  std::copy_n(text.data(), n, buffer.data());
  buffer[n] = '\0';
}

// Puts text into output at out, cut to the room left before the terminator.
void PutText(JoinBuffer& output, std::size_t& out, std::string_view text) {
  const std::size_t n = std::min(text.size(), output.size() - 1 - out);
  if (n > 0) std::memcpy(output.data() + out, text.data(), n);
  out += n;
}

// Renders the specifiers of text into output in one walk of the template
// scanner, each token replaced by its word where it begins, when that gives
// what the five passes give: every '$' of the text begins a token, no token
// is a prefix of another and the pronoun words hold no '$', so no pass can
// make a token that the text did not hold; the name brings in no '$' or zero
// byte; and the text with the names in fits the buffer, so no pass cuts it
// (the pronoun passes only shorten it). False, with output left unfinished,
// when one does not hold.
bool RenderInOnePass(std::string_view text, JoinBuffer& output, std::string_view name,
                     int gender) {
  if (name.find('$') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return false;
  std::size_t named = text.size();  // the length after the name pass
  std::size_t out = 0;
  std::size_t at = 0;  // where the text not yet put begins
  TemplateScanner scan(text, kSpecifiersAsChecked, kJoinTemplate);
  TemplatePiece piece;
  while (scan.NextSignPiece(piece)) {
    const std::size_t sign = static_cast<std::size_t>(piece.Text.data() - text.data());
    PutText(output, out, text.substr(at, sign - at));
    if (piece.Kind != kSpecifierPiece) return false;
    const Specifier& s = *piece.Known;
    if (s.Fill == kNameFill) named = named - s.Token.size() + name.size();
    PutText(output, out, s.Fill == kNameFill ? name : PronounWord(s.Fill, gender));
    at = sign + piece.Text.size();
  }
  PutText(output, out, text.substr(at));
  output[out] = '\0';
  return named < output.size();
}

// The five passes, one per specifier in their order.
void RenderPassByPass(JoinBuffer& templateBuffer, JoinBuffer& output, std::string_view name,
                      int gender) {
  // Each pass reads the text the one before it left in output. A pass whose
  // replacement does not fit leaves the text cut right before that token;
  // the later passes go on with the shortened text.
  bool first = true;
  for (const Specifier& s : Specifiers(kJoinTemplate)) {
    if (!first) {
      const std::string_view done = BufferText(output);
      std::memcpy(templateBuffer.data(), done.data(), done.size() + 1);
    }
    first = false;
    ReplaceAll(output, BufferText(templateBuffer), s.Token,
               s.Fill == kNameFill ? name : std::string_view(PronounWord(s.Fill, gender)),
               kJoinBufferSize);
  }
}

}  // namespace

void RenderRandomJoin(const ObitState& st, std::span<const std::string_view> templates, int count,
                      std::string_view name, int gender, JoinBuffer& work, JoinBuffer& out) {
  // Only the slots that hold a template can be drawn.
  count = std::min(count, static_cast<int>(templates.size()));
  CopyTemplate(work, count > 0 ? templates[NextObitRandom(st) % count] : kFallbackJoin);
  RenderJoinMessage(st, work, out, name, gender);
  out.back() = '\0';  // the renderer terminates it; never read past the end
}

void RenderJoinMarkup(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                      std::string_view name, int gender) {
  templateBuffer.back() = '\0';  // a template of 1023 characters at most
  ExpandSubstitutions(st, templateBuffer);
  if (!RenderInOnePass(BufferText(templateBuffer), output, name, gender))
    RenderPassByPass(templateBuffer, output, name, gender);
}

void RenderJoinMessage(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                       std::string_view name, int gender) {
  RenderJoinMarkup(st, templateBuffer, output, name, gender);
  // Markup begins with a '<': a line without one is left as it is.
  if (std::strchr(output.data(), '<')) text::ApplyHighlight(output.data());

  // Every line ends in a newline at the latest after 1022 characters; a
  // shorter line ends before these bytes and is untouched.
  output[kJoinBufferSize - 2] = '\n';
  output[kJoinBufferSize - 1] = '\0';
}

void RenderRandomJoin(std::span<const std::string_view> templates, int count, std::string_view name,
                      int gender, JoinBuffer& work, JoinBuffer& out) {
  RenderRandomJoin(State(), templates, count, name, gender, work, out);
}

void RenderJoinMessage(JoinBuffer& templateBuffer, JoinBuffer& output, std::string_view name,
                       int gender) {
  RenderJoinMessage(State(), templateBuffer, output, name, gender);
}

namespace {

// The end of the plain text that begins at in: the characters up to the next
// one that can begin the token (first, folded), the input's end or room.
// Such a run is copied as one, not tried character by character against the
// token. A sign such as '$' folds to nothing else, so it is looked for as it is.
std::size_t PlainRunEnd(std::string_view input, std::size_t in, std::size_t room, char first) {
  const std::size_t stop = std::min(input.size(), room);
  if (in + 1 >= stop) return stop;
  if (first < 'A' || first > 'Z') {
    const void* at = std::memchr(input.data() + in + 1, first, stop - in - 1);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - input.data()) : stop;
  }
  std::size_t end = in + 1;
  while (end < stop && text::FoldLetter(input[end]) != first) ++end;
  return end;
}

// Puts text at output[out] and moves out past it; false, with the output
// ended at out, when it would reach room.
bool PutReplacement(std::span<char> output, std::size_t& out, std::string_view text,
                    std::size_t room) {
  if (out + text.size() >= room) {
    output[out] = '\0';
    return false;
  }
  if (!text.empty())  // an empty view may carry a null pointer
    std::memmove(output.data() + out, text.data(), text.size());
  out += text.size();
  return true;
}

}  // namespace

int ReplaceAll(std::span<char> output, std::string_view input, std::string_view token,
               std::string_view replacement, int limit) {
  // The output never holds more than its own size, whatever limit says.
  if (output.empty()) return 0;
  output[0] = '\0';
  if (limit < 1) return 0;
  const std::size_t room = std::min(output.size(), static_cast<std::size_t>(limit));

  std::size_t in = 0;
  std::size_t out = 0;
  int count = 0;
  // An empty token, or one that a zero byte ends at once, would match
  // everywhere; it is taken as no token at all.
  const bool hasToken = !token.empty() && token[0] != '\0';
  const char first = hasToken ? text::FoldLetter(token[0]) : '\0';
  // The input ends at its first zero byte or at the end of the view.
  input = input.substr(0, input.find('\0'));
  while (in < input.size() && in < room) {
    if (hasToken && text::FoldLetter(input[in]) == first &&
        text::PrefixMatch(token, input.substr(in))) {
      if (!PutReplacement(output, out, replacement, room)) return -1;
      in += token.size();
      ++count;
      continue;
    }
    // limit - 1 characters: plain text is cut there.
    const std::size_t fits = room - 1 - out;
    if (fits == 0) break;
    const std::size_t n = std::min(PlainRunEnd(input, in, room, first) - in, fits);
    std::memmove(output.data() + out, input.data() + in, n);
    out += n;
    in += n;
  }
  output[out] = '\0';
  return count;
}

}  // namespace grindle::obit
