// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "obit/obit.h"
#include "obit/rendering.h"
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

// The characters that end a run of a join line's template or entry: the
// two signs, a zero byte, and the '<' that may begin a highlight marker.
constexpr RunEnds kEndsLineRun = MarkRunEnds({'$', '%', '\0', '<'});

// The characters of a name that a later pass or the highlight could read:
// a '$', a '<' and a zero byte.
constexpr RunEnds kEndsName = MarkRunEnds({'$', '<', '\0'});

// A join line rendered in one walk of its template: the references filled,
// each entry read where its reference stood, and each token replaced by its
// word where it begins. That gives what the five passes over the filled
// text give when every '$' of the filled text begins a token, since no
// token is a prefix of another and the pronoun words hold no '$', so no
// pass can make a token that the text did not hold; when the name brings in
// no '$', '<' or zero byte; and when the filled text with the names in fits
// the buffer, so that no pass cuts it (the pronoun passes only shorten it).
// A walk that highlights also takes each marker out as it reads it, when
// the characters that follow its '<' in the line are known where it stands.
// The walk also notes each reference it filled, so that the filled text of
// a line for which one of these does not hold can be written again, with
// the same entries, for the five passes.
class JoinWalk {
 public:
  // text is the template, which a zero byte follows. With highlight, the
  // line is highlighted as text::ApplyHighlight would.
  JoinWalk(const ObitState& st, std::string_view text, std::string_view name, int gender,
           JoinBuffer& output, bool highlight)
      : st_(st),
        text_(text),
        name_(name),
        gender_(gender),
        output_(output),
        out_(output),
        highlight_(highlight) {}

  // Renders the line into output; false when the five passes could give
  // another line.
  bool Render();

  // Writes the filled text to filled, as ExpandSubstitutions leaves it, and
  // returns its length: the references the walk filled with the entries it
  // drew, the ones it did not reach drawn now.
  std::size_t WriteFilled(BoundedWriter& filled);

 private:
  bool CopyPlain(std::string_view text, std::size_t& at) {
    return obit::CopyPlain(out_, text, at, left_, kEndsLineRun);
  }
  // CopyPlain for the template, which a zero byte follows: when its rest
  // fits, that byte ends the run and the copy need not count.
  bool CopyTemplatePlain(std::size_t& at) {
    const std::size_t rest = text_.size() - at;
    if (rest > left_ || rest > out_.Room()) return CopyPlain(text_, at);
    const std::size_t n = out_.CopyToStop(
        text_.data() + at, [](char c) { return kEndsLineRun[static_cast<unsigned char>(c)]; });
    left_ -= n;
    at += n;
    return n < rest;
  }
  void PutText(char c) {
    out_.Put(c);
    --left_;
  }
  bool ReadPercent(std::size_t& at);
  bool ReadEntry(std::string_view entry);
  bool ReadAngle(std::string_view piece, std::size_t& at, bool lastPiece);
  void TurnHighlight(bool on);
  std::size_t PutToken(std::string_view piece, std::size_t at);
  void DrawTheRest();
  // The line's length before its markers were taken out: what a pass cuts.
  std::size_t MarkupLength() const { return out_.Used() + markers_; }
  // The filled text's length after the name pass: what was read, each name
  // token as long as the name. Asked once the line is known to fit, so no
  // name is longer than the buffer.
  std::size_t NamedLength() const {
    return kJoinBufferSize - 1 - left_ - unread_ - nameTokens_ + names_ * name_.size();
  }

  const ObitState& st_;
  std::string_view text_;
  std::string_view name_;
  int gender_;
  JoinBuffer& output_;
  BoundedWriter out_;
  bool highlight_;
  std::size_t left_ = kJoinBufferSize - 1;  // characters of the filled text still to read
  std::size_t names_ = 0;                   // the name tokens replaced
  std::size_t nameTokens_ = 0;              // their characters
  std::size_t unread_ = 0;                  // room a zero byte of an entry left unread
  // The references filled, in order; a reference takes two '%' at least. An
  // entry is noted as far as a line can hold it. No initial value: only the
  // first filledCount_ are read.
  struct FilledReference {
    const char* Entry;
    std::uint16_t EntrySize;
    std::uint16_t Open;  // where its '%' stands in the template
  };
  std::array<FilledReference, kJoinBufferSize / 2> filled_;
  std::size_t filledCount_ = 0;
  std::size_t filledTo_ = 0;  // where the template goes on after the last reference filled
  bool restDrawn_ = false;    // the references after the cut drew
  std::size_t markers_ = 0;   // characters of the markers taken out
  bool on_ = false;           // within a highlight
  std::size_t onFrom_ = 0;    // where the highlight began in output
};

bool JoinWalk::Render() {
  std::size_t at = 0;  // where the text not yet read begins
  while (CopyTemplatePlain(at)) {
    if (text_[at] == '%') {
      if (!ReadPercent(at)) return false;
      continue;
    }
    if (text_[at] == '<') {
      if (!ReadAngle(text_, at, true)) return false;
      continue;
    }
    // A token is made of the template's own characters, none of them a
    // '%': what follows it cannot change it.
    const std::size_t taken = PutToken(text_, at);
    if (taken == 0) return false;
    at += taken;
  }
  // The filled text was cut: the references after the cut still draw.
  if (at < text_.size()) DrawTheRest();
  TurnHighlight(false);
  out_.Terminate();
  // A full line cut what followed it, or was exactly full: either way the
  // five passes say what it holds.
  return MarkupLength() + 1 < kJoinBufferSize && NamedLength() < kJoinBufferSize;
}

// Reads the '%' at at and moves at past what it read; false when an entry
// it filled in reads otherwise than the five passes would.
bool JoinWalk::ReadPercent(std::size_t& at) {
  // A name is short: looked for character by character, not by a call.
  std::size_t close = at + 1;
  while (close < text_.size() && text_[close] != '%') ++close;
  std::optional<std::string_view> entry;
  if (close < text_.size())
    entry = PickSubstitution(st_, std::string_view(text_.data() + at + 1, close - at - 1));
  if (!entry) {
    // No entry for the name: its '%' is text, and its closing '%' may
    // open the next reference.
    PutText('%');
    ++at;
    return true;
  }
  filled_[filledCount_++] = {
      entry->data(),
      static_cast<std::uint16_t>(std::min<std::size_t>(entry->size(), kJoinBufferSize)),
      static_cast<std::uint16_t>(at)};
  filledTo_ = at = close + 1;
  return ReadEntry(*entry);
}

// Reads an entry where its reference stood. Its '%' are text: one level deep.
bool JoinWalk::ReadEntry(std::string_view entry) {
  std::size_t at = 0;
  while (CopyPlain(entry, at)) {
    if (entry[at] == '\0') {
      // A zero byte ends the filled text, as it ended the steps' buffer.
      unread_ = left_;
      left_ = 0;
      return true;
    }
    if (entry[at] == '%') {
      PutText('%');
      ++at;
      continue;
    }
    if (entry[at] == '<') {
      if (!ReadAngle(entry, at, false)) return false;
      continue;
    }
    const std::size_t taken = PutToken(entry, at);
    if (taken == 0) return false;
    at += taken;
  }
  return true;
}

// Reads the '<' at at of piece (lastPiece: the template, after which the
// line ends) and moves at past what it read. A walk that highlights takes
// a marker out; false when what follows the '<' in the line is not yet
// known: a sign or the piece's end comes before MarkerAt can decide.
bool JoinWalk::ReadAngle(std::string_view piece, std::size_t& at, bool lastPiece) {
  if (highlight_) {
    // A marker holds no sign: one found in the piece stands in the line as
    // it is.
    const std::string_view rest(piece.data() + at, std::min(piece.size() - at, left_));
    std::size_t length = 0;
    const text::HighlightMarker marker = text::MarkerAt(rest, &length);
    if (marker != text::kNoMarker) {
      TurnHighlight(marker == text::kOpenMarker);
      at += length;
      left_ -= length;
      markers_ += length;
      return true;
    }
    // Four characters decide any marker.
    const std::string_view seen = rest.substr(0, 4);
    const bool lineEnds = seen.size() == rest.size() && (lastPiece || rest.size() == left_);
    if (seen.size() < 4 && !lineEnds) return false;
    if (std::any_of(seen.begin() + 1, seen.end(), EndsRun)) return false;
  }
  PutText('<');
  ++at;
  return true;
}

// Turns the highlight on or off; what it covered is flipped when it ends,
// as text::HighlightAll flips it.
void JoinWalk::TurnHighlight(bool on) {
  if (on && !on_) onFrom_ = out_.Used();
  if (!on && on_) {
    // The line holds no zero byte: the walk stops at the first an entry or
    // the name brings in.
    out_.Terminate();
    text::HighlightAll(output_.data() + onFrom_);
  }
  on_ = on;
}

// Replaces the token at at of piece; returns how many characters it took,
// 0 when none begins there or the name brings in a '$', '<' or zero byte.
std::size_t JoinWalk::PutToken(std::string_view piece, std::size_t at) {
  // No token is a prefix of another: what matched stays matched, whatever
  // follows it.
  const Specifier* s = MatchSpecifier(
      kJoinTemplate, std::string_view(piece.data() + at, std::min(piece.size() - at, left_)));
  if (!s) return 0;
  if (s->Fill == kNameFill) {
    // A '$', '<' or zero byte that the name brings in: the later passes or
    // the highlight could read it. Found while the name is copied.
    const std::size_t copied = out_.CopyUntil(name_.data(), name_.size(), [](char c) {
      return kEndsName[static_cast<unsigned char>(c)];
    });
    if (copied < name_.size() && !out_.Full()) return 0;
    ++names_;
    nameTokens_ += s->Token.size();
  } else {
    out_.AppendWord(PronounWord(s->Fill, gender_));
  }
  left_ -= s->Token.size();
  return s->Token.size();
}

void JoinWalk::DrawTheRest() {
  std::array<char, 1> none;
  BoundedWriter nowhere(none);
  FillReferences(st_, text_.substr(filledTo_), nowhere);
  restDrawn_ = true;
}

std::size_t JoinWalk::WriteFilled(BoundedWriter& filled) {
  std::size_t from = 0;  // where the template's text not yet written begins
  for (std::size_t i = 0; i < filledCount_; ++i) {
    const FilledReference& r = filled_[i];
    filled.Append(text_.substr(from, r.Open - from));
    filled.Append({r.Entry, r.EntrySize});
    from = text_.find('%', r.Open + 1) + 1;
  }
  // The text after a cut is not read; between the last reference filled and
  // where the walk stopped, none was filled, so reading them again draws
  // nothing.
  if (restDrawn_)
    filled.Append(text_.substr(from));
  else
    FillReferences(st_, text_.substr(from), filled);
  return filled.Finish();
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

// Renders the line's markup into output, by the walk where it stands for
// the five passes, else by them. With highlight, true when the walk also
// highlighted it.
bool RenderLine(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                std::string_view name, int gender, bool highlight) {
  templateBuffer.back() = '\0';  // a template of 1023 characters at most
  JoinWalk walk(st, BufferText(templateBuffer), name, gender, output, highlight);
  if (walk.Render()) return highlight;
  JoinBuffer kept;
  BoundedWriter filled(kept);
  std::memcpy(templateBuffer.data(), kept.data(), walk.WriteFilled(filled) + 1);
  RenderPassByPass(templateBuffer, output, name, gender);
  return false;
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
  RenderLine(st, templateBuffer, output, name, gender, false);
}

void RenderJoinInPasses(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                        std::string_view name, int gender) {
  templateBuffer.back() = '\0';
  ExpandSubstitutions(st, templateBuffer);
  RenderPassByPass(templateBuffer, output, name, gender);
}

void RenderJoinMessage(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                       std::string_view name, int gender) {
  // Markup begins with a '<': a line without one is left as it is.
  if (!RenderLine(st, templateBuffer, output, name, gender, true) &&
      std::strchr(output.data(), '<'))
    text::ApplyHighlight(output.data());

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
