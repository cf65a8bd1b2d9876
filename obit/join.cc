#include <algorithm>
#include <cstring>

#include "obit/obit.h"
#include "text/codes.h"
#include "text/match.h"

namespace obit {
namespace {

// A token as PrefixMatch compares it, with the number of its characters
// that take part worked out once: those before its first zero byte, and no
// more than the 999999 after which PrefixMatch stops comparing.
struct FoldedToken {
  constexpr explicit FoldedToken(std::string_view token) : text(token) {
    while (compared < token.size() && compared < text::internal::kPrefixBudget &&
           token[compared] != '\0')
      ++compared;
  }

  // PrefixMatch(text, rest): a rest shorter than the compared characters
  // ends where the token still has one, which never matches. Two different
  // characters fold alike only when they differ in the case bit alone.
  bool Begins(std::string_view rest) const {
    if (rest.size() < compared) return false;
    for (std::size_t i = 0; i < compared; ++i) {
      const unsigned char x = static_cast<unsigned char>(rest[i]);
      const unsigned char y = static_cast<unsigned char>(text[i]);
      if (x != y && ((x ^ y) != 0x20 || text::internal::Fold(x) != text::internal::Fold(y)))
        return false;
    }
    return true;
  }

  std::string_view text;
  std::size_t compared = 0;
};

struct JoinSpecifier {
  FoldedToken token;
  const char* (*word)(int gender);  // nullptr: the player name
};

// Replaced one pass each, in this order: the name goes in first, so a part
// of it that spells a pronoun token is replaced too. "$HIMSELF" is no token:
// the "$HIM" pass leaves its "SELF".
constexpr JoinSpecifier kJoinSpecifiers[] = {
    {FoldedToken("$N"), nullptr},                  // the player name
    {FoldedToken("$HIM"), text::HimWord},          // him, her, it
    {FoldedToken("$HIS"), text::HisWord},          // his, her, its
    {FoldedToken("$SHE"), text::HeWord},           // he, she, it
    {FoldedToken("$HERSELF"), text::HimselfWord},  // himself, herself, itself
};
// A text without a '$' holds none of them (see FindToken).
static_assert([] {
  for (const JoinSpecifier& s : kJoinSpecifiers)
    if (s.token.compared == 0 || s.token.text[0] != '$') return false;
  return true;
}());

// a to z or A to Z: the characters that fold.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ReplaceAll, also giving the number of characters written before the
// terminator. The first start characters of input are taken as already in
// output, with no token beginning among them; start is 0 for every caller
// but the join passes, whose input is a copy of output and whose start
// stays below the limit.
int ReplaceCounted(std::span<char> output, std::string_view input, const FoldedToken& folded,
                   std::string_view replacement, int limit, std::size_t start,
                   std::size_t& written) {
  const std::string_view token = folded.text;
  written = 0;
  // The output never holds more than its own size, whatever limit says.
  if (output.empty()) return 0;
  output[start] = '\0';  // written over below unless nothing fits
  if (limit < 1) return 0;
  const std::size_t room = std::min(output.size(), static_cast<std::size_t>(limit));

  std::size_t in = start;
  std::size_t out = start;
  int count = 0;
  // A token that begins with no letter can only start at its very first
  // character; the plain text before the next one is copied as one run.
  const bool runs = !token.empty() && !IsLetter(token[0]);
  // The input ends at its first zero byte or at the end of the view.
  while (in < input.size() && input[in] != '\0' && in < room) {
    if (runs && input[in] != token[0]) {
      const std::string_view reach = input.substr(0, std::min(input.size(), room));
      const std::size_t run = text::FindEitherByte(reach, in, '\0', token[0]) - in;
      // limit - 1 characters: plain text is cut where the room ends.
      const std::size_t fits = std::min(run, room - 1 - out);
      text::MoveBytes(output.data() + out, input.data() + in, fits);
      out += fits;
      in += fits;
      if (fits < run) break;
      continue;
    }
    // An empty token would match everywhere and consume nothing; it is taken
    // as no token at all.
    // A first character that differs turns the token down before the full
    // comparison.
    if (!token.empty() &&
        text::internal::Fold(static_cast<unsigned char>(input[in])) ==
            text::internal::Fold(static_cast<unsigned char>(token[0])) &&
        folded.Begins(input.substr(in))) {
      if (out + replacement.size() >= room) {
        output[out] = '\0';
        written = out;
        return -1;
      }
      text::MoveBytes(output.data() + out, replacement.data(), replacement.size());
      out += replacement.size();
      in += token.size();
      ++count;
    } else {
      if (out + 1 >= room) break;  // limit - 1 characters: plain text is cut here
      output[out++] = input[in++];
    }
  }
  output[out] = '\0';
  written = out;
  return count;
}

// The first place where ReplaceAll would replace token in text, for a token
// that begins with '$', or text.size(): the scan reaches the first place
// where the token matches, since only a replacement steps over characters.
std::size_t FindToken(std::string_view text, const FoldedToken& folded) {
  std::size_t at = text::FindEitherByte(text, 0, '$', '$');
  while (at < text.size() && !folded.Begins(text.substr(at)))
    at = text::FindEitherByte(text, at + 1, '$', '$');
  return at;
}

}  // namespace

void RenderJoinMessage(JoinBuffer& templateBuffer, JoinBuffer& output, std::string_view name,
                       int gender) {
  templateBuffer.back() = '\0';  // a template of 1023 characters at most
  ExpandSubstitutions(templateBuffer);
  std::size_t length =
      static_cast<const char*>(std::memchr(templateBuffer.data(), '\0', templateBuffer.size())) -
      templateBuffer.data();

  // Each pass reads the text the last one left in output from the template
  // buffer. A pass whose replacement does not fit leaves the text cut right
  // before that token; the later passes go on with the shortened text.
  //
  // The text holds at most 1023 characters and so always fits: a pass that
  // finds its token nowhere writes back the very text it reads, and its copy
  // into the template buffer would write the bytes already there. Such a
  // pass is skipped, and the copy waits for the next pass that replaces
  // something, or the end: the buffer receives every text it would have
  // received, in the same order. Only the last pass is never followed by one.
  bool lastPassRan = false;
  for (std::size_t k = 0; k < std::size(kJoinSpecifiers); ++k) {
    const JoinSpecifier& s = kJoinSpecifiers[k];
    const std::string_view done(output.data(), length);
    // The text before the first match is already in output, as the pass
    // would copy it: the pass starts there.
    std::size_t start = 0;
    if (k > 0) {
      start = FindToken(done, s.token);
      if (start == length) continue;
      std::memcpy(templateBuffer.data(), done.data(), length + 1);
    }
    std::size_t written = 0;
    ReplaceCounted(output, std::string_view(templateBuffer.data(), length), s.token,
                   s.word ? std::string_view(s.word(gender)) : name, kJoinBufferSize, start,
                   written);
    // Only the name can put a zero byte into the text, which then ends
    // there. It is searched in what was written: the name may be a view of
    // output, changed by the very pass that copies it.
    length = s.word == nullptr
                 ? text::FindEitherByte(std::string_view(output.data(), written), 0, '\0', '\0')
                 : written;
    lastPassRan = k + 1 == std::size(kJoinSpecifiers);
  }
  if (!lastPassRan) std::memcpy(templateBuffer.data(), output.data(), length + 1);
  text::ApplyHighlight(output.data(), length);

  // Every line ends in a newline at the latest after 1022 characters; a
  // shorter line ends before these bytes and is untouched.
  output[kJoinBufferSize - 2] = '\n';
  output[kJoinBufferSize - 1] = '\0';
}

int ReplaceAll(std::span<char> output, std::string_view input, std::string_view token,
               std::string_view replacement, int limit) {
  std::size_t written = 0;
  return ReplaceCounted(output, input, FoldedToken(token), replacement, limit, 0, written);
}

}  // namespace obit
