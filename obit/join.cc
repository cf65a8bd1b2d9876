#include <algorithm>
#include <cstring>

#include "obit/obit.h"
#include "text/codes.h"
#include "text/match.h"

namespace obit {
namespace {

struct JoinSpecifier {
  std::string_view token;
  const char* (*word)(int gender);  // nullptr: the player name
};

// Replaced one pass each, in this order: the name goes in first, so a part
// of it that spells a pronoun token is replaced too. "$HIMSELF" is no token:
// the "$HIM" pass leaves its "SELF".
constexpr JoinSpecifier kJoinSpecifiers[] = {
    {"$N", nullptr},                  // the player name
    {"$HIM", text::HimWord},          // him, her, it
    {"$HIS", text::HisWord},          // his, her, its
    {"$SHE", text::HeWord},           // he, she, it
    {"$HERSELF", text::HimselfWord},  // himself, herself, itself
};

std::string_view BufferText(const JoinBuffer& buffer) {
  const void* end = std::memchr(buffer.data(), '\0', buffer.size());
  return {buffer.data(),
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data())
              : buffer.size()};
}

// a to z or A to Z: the characters that fold.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void RenderJoinMessage(JoinBuffer& templateBuffer, JoinBuffer& output, std::string_view name,
                       int gender) {
  templateBuffer.back() = '\0';  // a template of 1023 characters at most
  ExpandSubstitutions(templateBuffer);

  // A pass whose replacement does not fit leaves the text cut right before
  // that token; the later passes go on with the shortened text.
  bool first = true;
  for (const JoinSpecifier& s : kJoinSpecifiers) {
    if (!first) {
      const std::string_view done = BufferText(output);
      std::memcpy(templateBuffer.data(), done.data(), done.size() + 1);
      // Every token begins with '$': without one, this pass and the ones
      // after it would copy the text unchanged (it fits, as the last pass
      // left it), and the copy just made is the one they would leave too.
      if (!std::memchr(done.data(), '$', done.size())) break;
    }
    first = false;
    ReplaceAll(output, BufferText(templateBuffer), s.token,
               s.word ? std::string_view(s.word(gender)) : name, kJoinBufferSize);
  }
  text::ApplyHighlight(output.data());

  // Every line ends in a newline at the latest after 1022 characters; a
  // shorter line ends before these bytes and is untouched.
  output[kJoinBufferSize - 2] = '\n';
  output[kJoinBufferSize - 1] = '\0';
}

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
  // A token that begins with no letter can only start at its very first
  // character; the plain text before the next one is copied as one run.
  const bool runs = !token.empty() && !IsLetter(token[0]);
  // The input ends at its first zero byte or at the end of the view.
  while (in < input.size() && input[in] != '\0' && in < room) {
    if (runs && input[in] != token[0]) {
      const std::size_t end = std::min(input.size(), room);
      const char* start = input.data() + in;
      const void* nul = std::memchr(start, '\0', end - in);
      const std::size_t stop = nul ? static_cast<const char*>(nul) - input.data() : end;
      const void* mark = std::memchr(start, token[0], stop - in);
      const std::size_t run = (mark ? static_cast<const char*>(mark) - input.data() : stop) - in;
      // limit - 1 characters: plain text is cut where the room ends.
      const std::size_t fits = std::min(run, room - 1 - out);
      std::memmove(output.data() + out, start, fits);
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
        text::PrefixMatch(token, input.substr(in))) {
      if (out + replacement.size() >= room) {
        output[out] = '\0';
        return -1;
      }
      if (!replacement.empty())  // an empty view may carry a null pointer
        std::memmove(output.data() + out, replacement.data(), replacement.size());
      out += replacement.size();
      in += token.size();
      ++count;
    } else {
      if (out + 1 >= room) break;  // limit - 1 characters: plain text is cut here
      output[out++] = input[in++];
    }
  }
  output[out] = '\0';
  return count;
}

}  // namespace obit
