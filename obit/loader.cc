// Reads the definition file "Obits.txt" into the engine's tables. A bad line
// is logged, counted and skipped; only a full selector table ends the reading
// early. Every log line is flushed at once.
#include "obit/loader.h"

#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "obit/log.h"
#include "text/codes.h"
#include "text/lines.h"
#include "text/match.h"

namespace obit {
namespace {

// The collected welcome text stays below this many characters.
constexpr std::size_t kWelcomeLimit = 1024;

[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...) {
  std::va_list args;
  std::FILE* out = ObitOutput();
  if (!out) return;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fflush(out);
}

// The name of a "[name]" line: up to the first ']', or the whole rest.
std::string_view BracketName(std::string_view line) {
  const std::string_view name = line.substr(1);
  return name.substr(0, name.find(']'));
}

// Capacities come from the settings; compared in a wider type so that no
// setting, however odd, can overflow the test.
bool IsFull(std::size_t stored, long long capacity) {
  return static_cast<long long>(stored) >= capacity;
}

void PrintBanner() {
  Print("*** %s ***\n  (grindle: proofreads an obituary definition file)\n",
        "Varnook 1.4 Tester 4/7/98");
  Print("  Problems found while loading go to the report file,\n");
  Print("  Quorblat.txt, ahead of the sample messages.\n");
}

// The last slot of the table belongs to the end marker, so it takes one
// selector less than MaxSelectors. A full table ends the reading.
void HandleSelectorLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  if (IsFull(st.Selectors.size(), st.MaxSelectors - 1LL)) {
    ReportOneLine(st, kTooManySelectors, ctx.LineNumber,
                  Format("Varnook Error: Exceeded Max Obits %d in line %d\n", st.MaxSelectors,
                         ctx.LineNumber),
                  line);
    ctx.Stopped = true;
    return;
  }
  st.Selectors.push_back(ParseSelectorLine(line.substr(2), ctx.LineNumber));
  ctx.Mode = kSelectorLines;
}

void HandleWelcome(ObitState& st, LoadContext& ctx, std::string_view rest) {
  st.WelcomeSeconds = 5;
  if (rest.empty())
    ReportWarning(st, kWelcomeWithoutSeconds, ctx.LineNumber,
                  "Warning: Welcome will last default 5 seconds\n", rest);
  else
    ParseWelcomeSeconds(rest);
  ctx.WelcomeText.clear();  // of several Welcome sections the last one counts
  ctx.SawWelcome = true;
  ctx.Mode = kWelcomeLines;
}

void HandleCommand(ObitState& st, LoadContext& ctx, std::string_view line) {
  const std::string_view command = line.substr(1);
  switch (ClassifyCommand(command)) {
    case kSelectorCommand:
      HandleSelectorLine(st, ctx, line);
      break;
    case kEndCommand:
      ctx.Mode = kExpectCommand;
      break;
    case kWelcomeCommand:
      HandleWelcome(st, ctx, command.substr(7));
      break;
    case kConnectCommand:
      ctx.Mode = kConnectLines;
      break;
    case kDisconnectCommand:
      ctx.Mode = kDisconnectLines;
      break;
    case kSubstitutionsCommand:
      ctx.Mode = kSubstitutionLines;
      break;
    case kIncludeCommand:
      ctx.Mode = kExpectCommand;
      break;  // reads nothing
    case kUnknownCommand:
      ReportProblem(st, kUnknownCommandLine, ctx.LineNumber,
                    Format("ERROR: Couldn't understand command at line %d.\n", ctx.LineNumber),
                    "-->", line);
      ctx.Mode = kExpectCommand;
      break;
  }
}

void ReportStrayLine(ObitState& st, const LoadContext& ctx, std::string_view line) {
  ReportProblem(st, kStrayLine, ctx.LineNumber,
                Format("ERROR: ignoring non-comment line %d; expecting command\n", ctx.LineNumber),
                "--> ", line);
}

// A template for the rest of the run. In the kept file text a template can
// stay where it stands when the byte after it can be its zero byte: one
// that is zero already (the text's end, or a NUL that cut the line), or one
// the reader has passed (the line feed, or a carriage return before it). A
// piece of a line longer than 255 characters is followed by the next piece,
// so it is copied.
std::string_view StoreTemplate(ObitState& st, const LoadContext& ctx, std::string_view line) {
  if (ctx.Kept.empty()) return st.Texts.Store(line);
  char* end = ctx.Kept.data() + (line.data() - ctx.Kept.data()) + line.size();
  if (*end != '\0') {
    if (end >= ctx.ReadUpTo) return st.Texts.Store(line);
    *end = '\0';
  }
  return line;
}

// A join (Connect) or leave (Disconnect) template.
void AddJoinTemplate(ObitState& st, const LoadContext& ctx, bool leave, std::string_view line) {
  std::vector<std::string_view>& table = leave ? st.DisconnectMessages : st.ConnectMessages;
  if (IsFull(table.size(), st.MaxConnectMessages)) {
    ReportProblem(st, kTooManyJoinMessages, ctx.LineNumber,
                  Format("ERROR: line %d; Exceeded maximum number of %s messages\n", ctx.LineNumber,
                         leave ? "Disconnect" : "Connect"),
                  "---> ", line);
    return;
  }
  const std::string_view stored = StoreTemplate(st, ctx, line);
  table.push_back(stored);
  CheckJoinMessage(stored, ctx.LineNumber);
}

void AddWelcomeLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  std::string withFeed(line);
  withFeed += '\n';
  if (withFeed.size() + ctx.WelcomeText.size() < kWelcomeLimit) {
    ctx.WelcomeText += withFeed;
    return;
  }
  // A later, shorter line may still fit.
  ReportProblem(
      st, kWelcomeTooLong, ctx.LineNumber,
      Format("ERROR: line %d; Exceeded maximum number of characters in welcome\n", ctx.LineNumber),
      "---> ", withFeed);
}

void AddSubstitutionLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  if (line[0] == '[') {
    Substitution* made = NewSubstitution(BracketName(line), ctx.CurrentSubstitution);
    if (!st.SubstitutionList) st.SubstitutionList = made;
    ctx.CurrentSubstitution = made;
    return;
  }
  Substitution* current = ctx.CurrentSubstitution;
  if (!current) {
    ReportProblem(st, kEntryWithoutSubstitution, ctx.LineNumber,
                  Format("ERROR: line %d: Substitution entry without definition\n", ctx.LineNumber),
                  "---> ", line);
    return;
  }
  if (IsFull(current->Entries.size(), st.MaxObitMessages)) {
    ReportProblem(st, kTooManyEntries, ctx.LineNumber,
                  Format("ERROR: line %d: Substitution exceeded max %d per definition\n"
                         "       Set MaxObitMessages in Varnook.ini to a higher number\n",
                         ctx.LineNumber, st.MaxObitMessages),
                  "---> ", line);
    return;
  }
  // Not checked here: the entries are checked where a [name] line copies
  // them under a selector.
  current->Entries.push_back(StoreTemplate(st, ctx, line));
}

// Copies every entry of the named Substitution into the selector; the texts
// are shared, not copied again.
void CopySubstitution(ObitState& st, Selector& selector, std::string_view name, int lineNumber) {
  const Substitution* found = FindSubstitution(name);
  if (!found) {
    ReportOneLine(st, kUnknownSubstitution, lineNumber,
                  Format("ERROR: line %d: unknown obit substitution: %.*s\n", lineNumber,
                         Width(name), name.data()),
                  name);
    return;
  }
  for (std::string_view entry : found->Entries) {
    if (IsFull(selector.Messages.size(), st.MaxObitMessages)) {
      ReportProblem(
          st, kTooManyMessages, lineNumber,
          Format("ERROR: line %d: Exceeded MaxObitMessages.  Increase its value in Varnook.ini\n",
                 lineNumber),
          "--> ", name);
      return;
    }
    selector.Messages = st.SelectorMessages.Append(selector.Messages, entry);
    CheckObitMessage(entry, lineNumber);
  }
}

void HandleLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  if (line.empty() || line[0] == '#') return;
  if (line[0] == ':') {
    HandleCommand(st, ctx, line);
    return;
  }
  switch (ctx.Mode) {
    case kExpectCommand:
      ReportStrayLine(st, ctx, line);
      break;
    case kSelectorLines:
      AddSelectorMessage(st.Selectors.back(), line, ctx);
      break;
    case kConnectLines:
      AddJoinTemplate(st, ctx, false, line);
      break;
    case kDisconnectLines:
      AddJoinTemplate(st, ctx, true, line);
      break;
    case kWelcomeLines:
      AddWelcomeLine(st, ctx, line);
      break;
    case kSubstitutionLines:
      AddSubstitutionLine(st, ctx, line);
      break;
  }
}

void FinishLoad(ObitState& st, LoadContext& ctx) {
  // The selector table ends where the vector ends: no marker to write.
  st.ConnectCount = static_cast<int>(st.ConnectMessages.size());
  st.DisconnectCount = static_cast<int>(st.DisconnectMessages.size());
  // A file without a Welcome command keeps the default "Varnook 1.4": only a
  // Welcome command replaces it, so a host never shows an empty welcome just
  // because the file does not mention one.
  // Moved, not copied: finishing a load allocates nothing, so it also
  // finishes one that ran out of memory.
  if (ctx.SawWelcome) st.WelcomeText = std::move(ctx.WelcomeText);
  if (st.ErrorCount != 0)
    Print("\n\n\n\nVarnook ERROR: Found %d parse errors.\nCheck Tuskarel.txt\n\n\n\n",
          st.ErrorCount);
  Print("Varnook loaded.\n");
}

// Reads the definitions in contents. When kept is not empty, it is the
// engine's own copy of contents and the templates stay in it.
void LoadText(std::string_view contents, std::span<char> kept) {
  ObitState& st = State();
  LoadContext ctx;
  ctx.Kept = kept;
  if (!kept.empty()) contents = std::string_view(kept.data(), kept.size() - 1);
  // The working state starts with no join or leave template stored.
  st.ConnectMessages.clear();
  st.DisconnectMessages.clear();
  text::LineReader reader(contents);
  std::string_view line;
  try {
    while (!ctx.Stopped && reader.Next(line)) {
      ctx.LineNumber = reader.LineNumber();
      ctx.ReadUpTo = reader.Position();
      HandleLine(st, ctx, line);
    }
  } catch (const std::bad_alloc&) {
    // Whatever was stored before this line stays usable; the tables are
    // whole, since every store either completes or leaves them untouched.
    Print(
        "Varnook Error: Out of memory at line %d of the definition file; "
        "the rest of it is not loaded.\n",
        ctx.LineNumber);
  }
  FinishLoad(st, ctx);
}

}  // namespace

Command ClassifyCommand(std::string_view command) {
  if (!command.empty() && command[0] == ' ') return kSelectorCommand;
  struct Word {
    std::string_view word;
    Command command;
  };
  static constexpr Word kWords[] = {
      {"End", kEndCommand},
      {"Welcome", kWelcomeCommand},
      {"Connect", kConnectCommand},
      {"Disconnect", kDisconnectCommand},
      {"Substitutions", kSubstitutionsCommand},
      {"Include", kIncludeCommand},
  };
  for (const Word& w : kWords)
    if (text::PrefixMatch(w.word, command)) return w.command;
  return kUnknownCommand;
}

void ReportFieldError(int code, std::string_view selectorText, std::string_view label,
                      std::string_view field, int line) {
  if (code != 0) return;
  ObitState& st = State();
  ReportProblem(st, kSelectorField, line,
                Format("Parse Error in %.*s of line %d; value = '%.*s'\n", Width(label),
                       label.data(), line, Width(field), field.data()),
                "-->Text: ", selectorText);
}

Selector ParseSelectorLine(std::string_view text, int line) {
  // Exactly one separator ends a field, so two in a row leave an empty field
  // and a short line leaves empty fields at its end.
  // Each field ends at the next separator: the lowest bit left in the
  // separators of the current 64 characters, or of a later 64.
  std::size_t start = 0;
  std::size_t base = 0;
  std::uint64_t separators = text::FindFieldSeparators(text, 0);
  const auto nextField = [text, &start, &base, &separators]() -> std::string_view {
    if (start > text.size()) return {};
    while (separators == 0 && base + 64 < text.size()) {
      base += 64;
      separators = text::FindFieldSeparators(text, base);
    }
    const std::size_t end = separators != 0
                                ? base + static_cast<std::size_t>(std::countr_zero(separators))
                                : text.size();
    separators &= separators - 1;
    const std::string_view field = text.substr(start, end - start);
    start = end + 1;
    return field;
  };
  const std::string_view killerType = nextField();
  const std::string_view weaponType = nextField();
  const std::string_view powerType = nextField();
  const std::string_view killerGender = nextField();
  const std::string_view victimGender = nextField();
  const std::string_view bodyState = nextField();
  Selector made;
  made.KillerType = text::ParseKillerType(killerType);
  made.WeaponType = text::ParseWeaponType(weaponType);
  made.PowerType = text::ParsePowerType(powerType);
  made.KillerGender = text::ParseGender(killerGender);
  made.VictimGender = text::ParseGender(victimGender);
  made.BodyState = text::ParseBodyState(bodyState);
  made.Line = line;
  if (made.KillerType != 0 && made.WeaponType != 0 && made.PowerType != 0 &&
      made.KillerGender != 0 && made.VictimGender != 0 && made.BodyState != 0)
    return made;  // nothing to report
  ReportFieldError(made.KillerType, text, "KillerType", killerType, line);
  ReportFieldError(made.WeaponType, text, "WeaponType", weaponType, line);
  ReportFieldError(made.PowerType, text, "PowerType", powerType, line);
  ReportFieldError(made.KillerGender, text, "KillerGender", killerGender, line);
  ReportFieldError(made.VictimGender, text, "VictimGender", victimGender, line);
  ReportFieldError(made.BodyState, text, "BodyState", bodyState, line);
  return made;
}

void AddSelectorMessage(Selector& selector, std::string_view line, const LoadContext& ctx) {
  ObitState& st = State();
  const int lineNumber = ctx.LineNumber;
  if (!line.empty() && line[0] == '[') {
    CopySubstitution(st, selector, BracketName(line), lineNumber);
    return;
  }
  if (IsFull(selector.Messages.size(), st.MaxObitMessages)) {
    ReportProblem(
        st, kTooManyMessages, lineNumber,
        Format("ERROR: Line %d: Exceeded MaxObitMessages.  Increase its value in Varnook.ini\n",
               lineNumber),
        "--> ", line);
    return;
  }
  const std::string_view stored = StoreTemplate(st, ctx, line);
  selector.Messages = st.SelectorMessages.Append(selector.Messages, stored);
  CheckObitMessage(stored, lineNumber);
}

void ParseWelcomeSeconds(std::string_view text) {
  int seconds = 5;  // no number: the default, without a message
  if (text::ReadInteger(text, seconds)) {
    if (seconds <= 0) seconds = 2;
    if (seconds >= 999) seconds = 999;
  }
  State().WelcomeSeconds = seconds;
}

void LoadObitText(std::string_view contents) {
  std::span<char> kept;
  try {
    kept = State().Texts.Keep(std::string(contents));
  } catch (const std::bad_alloc&) {
    // Without room for a copy of the whole text, each template is copied
    // on its own, as far as memory goes.
  }
  LoadText(contents, kept);
}

void LoadObitFile() {
  ObitState& st = State();
  PrintBanner();
  st.Selectors.clear();
  st.SubstitutionList = nullptr;
  std::string path;
  std::string contents;
  bool opened = false;
  try {
    path = MakeDataPath("Obits.txt");
    opened = text::ReadWholeFile(path.c_str(), contents);
  } catch (const std::bad_alloc&) {
    // Nothing was loaded: the counts stay -1, as for a missing file.
    Print(
        "Varnook Error: Not enough memory to read Obits.txt; nothing was "
        "loaded.\n");
    return;
  }
  if (!opened) {
    Print("Varnook Error: COULD NOT OPEN VARNOOK FILE %s!\n", path.c_str());
    LogLine(st, "ERROR: Could not open %s!\n", path.c_str());
    return;
  }
  std::span<char> kept;
  try {
    kept = st.Texts.Keep(std::move(contents));
  } catch (const std::bad_alloc&) {
    // contents is still whole: its templates are copied one by one.
  }
  LoadText(contents, kept);
}

}  // namespace obit
