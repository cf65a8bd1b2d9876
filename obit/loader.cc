// Reads the definition file "Obits.txt" into the engine's tables. A bad line
// is logged, counted and skipped; only a full selector table ends the reading
// early. Every log line is flushed at once.
#include "obit/loader.h"

#include <memory>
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
  PrintOutput("*** %s ***\n  (obituary engine: loads Obits.txt, sized by Varnook.ini)\n",
              "Varnook 1.4 Tester 4/7/98");
  PrintOutput("  Problems found while loading go to the engine's log,\n");
  PrintOutput("  each with its line number.\n");
}

// The last slot of the table belongs to the end marker, so it takes one
// selector less than MaxSelectors. A full table ends the reading.
void HandleSelectorLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  if (IsFull(st.Selectors.size(), st.MaxSelectors - 1LL)) {
    ReportProblem(st, kTooManySelectors, ctx.LineNumber,
                  Format("Exceeded Max Obits %d", st.MaxSelectors), line);
    ctx.Stopped = true;
    return;
  }
  st.Selectors.push_back(ParseSelectorLine(st, line.substr(2), ctx.LineNumber));
}

void HandleWelcome(ObitState& st, LoadContext& ctx, std::string_view line) {
  const std::string_view rest = line.substr(8);  // after ":Welcome"
  st.WelcomeSeconds = 5;
  if (rest.empty())
    ReportWarning(st, kWelcomeWithoutSeconds, ctx.LineNumber,
                  "Welcome will last default 5 seconds", line);
  else
    ParseWelcomeSeconds(st, rest);
  ctx.WelcomeText.clear();  // of several Welcome sections the last one counts
  ctx.SawWelcome = true;
}

void HandleCommand(ObitState& st, LoadContext& ctx, std::string_view line) {
  const Command command = ClassifyCommand(line.substr(1));
  if (command == kSelectorCommand) HandleSelectorLine(st, ctx, line);
  if (command == kWelcomeCommand) HandleWelcome(st, ctx, line);
  if (command == kUnknownCommand)
    ReportProblem(st, kUnknownCommandLine, ctx.LineNumber, "Couldn't understand command.", line);
  ctx.Mode = ModeAfterCommand(command);
}

void ReportStrayLine(ObitState& st, const LoadContext& ctx, std::string_view line) {
  ReportProblem(st, kStrayLine, ctx.LineNumber, "ignoring non-comment line; expecting command",
                line);
}

// A join (Connect) or leave (Disconnect) template.
void AddJoinTemplate(ObitState& st, const LoadContext& ctx, bool leave, std::string_view line) {
  std::vector<std::string_view>& table = leave ? st.DisconnectMessages : st.ConnectMessages;
  if (IsFull(table.size(), st.MaxConnectMessages)) {
    ReportProblem(st, kTooManyJoinMessages, ctx.LineNumber,
                  Format("Exceeded maximum number of %s messages", leave ? "Disconnect" : "Connect"),
                  line);
    return;
  }
  const std::string_view stored = StoreText(st, line);
  table.push_back(stored);
  CheckJoinMessage(st, stored, ctx.LineNumber);
}

void AddWelcomeLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  std::string withFeed(line);
  withFeed += '\n';
  if (withFeed.size() + ctx.WelcomeText.size() < kWelcomeLimit) {
    ctx.WelcomeText += withFeed;
    return;
  }
  // A later, shorter line may still fit.
  ReportProblem(st, kWelcomeTooLong, ctx.LineNumber,
                "Exceeded maximum number of characters in welcome", withFeed);
}

void AddSubstitutionEntry(ObitState& st, const LoadContext& ctx, std::string_view line) {
  Substitution* current = ctx.CurrentSubstitution;
  if (!current) {
    ReportProblem(st, kEntryWithoutSubstitution, ctx.LineNumber,
                  "Substitution entry without definition", line);
    return;
  }
  if (IsFull(current->Entries.size(), st.MaxObitMessages)) {
    ReportProblem(st, kTooManyEntries, ctx.LineNumber,
                  Format("Substitution exceeded max %d per definition", st.MaxObitMessages), line);
    return;
  }
  // Not checked here: the entries are checked where a [name] line copies
  // them under a selector.
  current->Entries.push_back(StoreText(st, line));
}

void AddSubstitutionLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  if (line[0] != '[') return AddSubstitutionEntry(st, ctx, line);
  Substitution* made = NewSubstitution(st, BracketName(line), ctx.CurrentSubstitution);
  if (!st.SubstitutionList) st.SubstitutionList = made;
  ctx.CurrentSubstitution = made;
}

void ReportSelectorFull(ObitState& st, LineWord lineWord, int lineNumber, std::string_view text) {
  ReportProblem(st, kTooManyMessages, lineNumber,
                "Exceeded MaxObitMessages.  Increase its value in Varnook.ini", text, lineWord);
}

// Copies every entry of the named Substitution into the selector; the texts
// are shared, not copied again.
void CopySubstitution(ObitState& st, Selector& selector, std::string_view name, int lineNumber) {
  const Substitution* found = FindSubstitution(st, name);
  if (!found) {
    ReportProblem(st, kUnknownSubstitution, lineNumber,
                  Format("unknown obit substitution: %.*s", Width(name), name.data()), name);
    return;
  }
  for (std::string_view entry : found->Entries) {
    if (IsFull(selector.Messages.size(), st.MaxObitMessages)) {
      return ReportSelectorFull(st, kLowerLine, lineNumber, name);
    }
    selector.Messages.push_back(entry);
    CheckObitMessage(st, entry, lineNumber);
  }
}

void HandleLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  if (line.empty() || line[0] == '#') return;
  if (line[0] == ':') return HandleCommand(st, ctx, line);
  switch (ctx.Mode) {
    case kExpectCommand:
      ReportStrayLine(st, ctx, line);
      break;
    case kSelectorLines:
      AddSelectorMessage(st, st.Selectors.back(), line, ctx);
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
    PrintOutput("\n\n\n\nVarnook ERROR: Found %d parse errors.\nCheck Tuskarel.txt\n\n\n\n",
                st.ErrorCount);
  PrintOutput("Varnook loaded.\n");
}

void LoadText(ObitState& st, std::string_view contents) {
  LoadContext ctx;
  // The working state starts with no join or leave template stored.
  st.ConnectMessages.clear();
  st.DisconnectMessages.clear();
  text::LineReader reader(contents);
  std::string_view line;
  try {
    while (!ctx.Stopped && reader.Next(line)) {
      ctx.LineNumber = reader.LineNumber();
      HandleLine(st, ctx, line);
    }
  } catch (const std::bad_alloc&) {
    // Whatever was stored before this line stays usable; the tables are
    // whole, since every store either completes or leaves them untouched.
    PrintOutput(
        "Varnook Error: Out of memory at line %d of the definition file; "
        "the rest of it is not loaded.\n",
        ctx.LineNumber);
  }
  FinishLoad(st, ctx);
}

// A new load starts with no selector and no Substitution; texts stored
// before stay where they are, as views into them may still be held.
void ForgetDefinitions(ObitState& st) {
  st.Selectors.clear();
  st.SubstitutionList = nullptr;
  if (FindStores(st)) StoresOf(st).FirstByName.clear();
}

// LoadObitFile; true when the definition file could be read.
bool ReadObitFile(ObitState& st) {
  PrintBanner();
  ForgetDefinitions(st);
  std::string path;
  std::string contents;
  const DataFileRead read = ReadDataFile(st, "Obits.txt", path, contents);
  if (read == kDataFileTooLarge) {
    // Nothing was loaded: the counts stay -1, as for a missing file.
    PrintOutput("Varnook Error: Not enough memory to read Obits.txt; nothing was loaded.\n");
    return false;
  }
  if (read == kDataFileMissing) {
    PrintOutput("Varnook Error: COULD NOT OPEN VARNOOK FILE %s!\n", path.c_str());
    ReportWarning(st, kDefinitionFileMissing, 0, Format("Could not open %s!", path.c_str()), path);
    return false;
  }
  LoadText(st, contents);
  return true;
}

}  // namespace

LoadMode ModeAfterCommand(Command command) {
  switch (command) {
    case kSelectorCommand:
      return kSelectorLines;
    case kWelcomeCommand:
      return kWelcomeLines;
    case kConnectCommand:
      return kConnectLines;
    case kDisconnectCommand:
      return kDisconnectLines;
    case kSubstitutionsCommand:
      return kSubstitutionLines;
    default:
      return kExpectCommand;  // End; Include, which reads nothing; an unknown one
  }
}

LoadMode ModeAfterLine(LoadMode mode, std::string_view line) {
  if (line.empty() || line[0] != ':') return mode;
  return ModeAfterCommand(ClassifyCommand(line.substr(1)));
}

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

void ReportFieldError(ObitState& st, int code, std::string_view selectorText,
                      std::string_view label, std::string_view field, int line) {
  if (code != 0) return;
  ReportProblem(st, kSelectorField, line,
                Format("Parse Error in %.*s; value = '%.*s'", Width(label), label.data(),
                       Width(field), field.data()),
                selectorText);
}

// The field of text that begins at start: up to the next separator or the
// end of the text. start moves past that one separator, so two separators
// in a row leave an empty field, and fields past the end are empty.
std::string_view NextField(std::string_view text, std::size_t& start) {
  if (start > text.size()) return {};
  std::size_t end = start;
  while (end < text.size() && !text::IsFieldSeparator(static_cast<unsigned char>(text[end]))) ++end;
  const std::string_view field = text.substr(start, end - start);
  start = end + 1;
  return field;
}

Selector ParseSelectorLine(ObitState& st, std::string_view text, int line) {
  std::string_view fields[6];
  std::size_t start = 0;
  for (std::string_view& field : fields) field = NextField(text, start);
  Selector made;
  made.Line = line;
  made.KillerType = text::ParseKillerType(fields[0]);
  made.WeaponType = text::ParseWeaponType(fields[1]);
  made.PowerType = text::ParsePowerType(fields[2]);
  made.KillerGender = text::ParseGender(fields[3]);
  made.VictimGender = text::ParseGender(fields[4]);
  made.BodyState = text::ParseBodyState(fields[5]);
  ReportFieldError(st, made.KillerType, text, "KillerType", fields[0], line);
  ReportFieldError(st, made.WeaponType, text, "WeaponType", fields[1], line);
  ReportFieldError(st, made.PowerType, text, "PowerType", fields[2], line);
  ReportFieldError(st, made.KillerGender, text, "KillerGender", fields[3], line);
  ReportFieldError(st, made.VictimGender, text, "VictimGender", fields[4], line);
  ReportFieldError(st, made.BodyState, text, "BodyState", fields[5], line);
  return made;
}

void AddSelectorMessage(ObitState& st, Selector& selector, std::string_view line,
                        const LoadContext& ctx) {
  const int lineNumber = ctx.LineNumber;
  if (!line.empty() && line[0] == '[')
    return CopySubstitution(st, selector, BracketName(line), lineNumber);
  if (IsFull(selector.Messages.size(), st.MaxObitMessages)) {
    return ReportSelectorFull(st, kUpperLine, lineNumber, line);
  }
  const std::string_view stored = StoreText(st, line);
  selector.Messages.push_back(stored);
  CheckObitMessage(st, stored, lineNumber);
}

void ParseWelcomeSeconds(ObitState& st, std::string_view text) {
  int seconds = 5;  // no number: the default, without a message
  if (text::ReadInteger(text, seconds)) {
    if (seconds <= 0) seconds = 2;
    if (seconds >= 999) seconds = 999;
  }
  st.WelcomeSeconds = seconds;
}

void LoadObitText(ObitState& st, std::string_view contents) {
  ForgetDefinitions(st);
  LoadText(st, contents);
}

void LoadObitFile(ObitState& st) { ReadObitFile(st); }

void LoadObitFile() { LoadObitFile(State()); }

bool ReloadObitFiles(ObitState& live) {
  std::unique_ptr<ObitState> fresh;
  try {
    fresh = std::make_unique<ObitState>();
    fresh->LogFile = live.LogFile;
    fresh->DataDirPrefix = live.DataDirPrefix;
    InitObitState(*fresh);
    // A missing file never wipes a good configuration.
    if (!ReadObitFile(*fresh)) return false;
    // A rendered text in the live record stays valid until the next
    // rendering: it moves along with the record's new contents.
    fresh->ObitText = live.ObitText;
  } catch (const std::bad_alloc&) {
    return false;  // the live configuration stays
  }
  std::swap(live, *fresh);  // the old contents go with fresh
  return true;
}

bool ReloadObitFiles() { return ReloadObitFiles(State()); }

}  // namespace obit
