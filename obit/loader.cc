// SPDX-License-Identifier: MIT
// Reads the definition file "Obits.txt" into the engine's tables. A bad line
// is logged, counted and skipped; only a full selector table ends the reading
// early. Every log line is flushed at once.
#include "obit/loader.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include "obit/log.h"
#include "text/codes.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::obit {
namespace {

// The collected welcome text stays below this many characters.
constexpr std::size_t kWelcomeLimit = 1024;

// A selector line's fields start after its ':' and the blank that makes it
// a selector line (ClassifyCommand).
constexpr std::size_t kSelectorLead = 2;

// Capacities come from the settings; compared in a wider type so that no
// setting, however odd, can overflow the test.
bool IsFull(std::size_t stored, long long capacity) {
  return static_cast<long long>(stored) >= capacity;
}

// A template kept for the life of st: ended in place in the file's text
// when the load owns it, else copied.
std::string_view KeepText(ObitState& st, const LoadContext& ctx, std::string_view line) {
  if (!ctx.LineEnd) return StoreText(st, line);
  *ctx.LineEnd = '\0';
  return line;
}

// Where the line a reader of owned returned last may be ended in place: the
// byte after it, when that byte was read with it (its line feed, the
// carriage return before that, the zero byte that cut it short, or the end
// of the text). The first 255 characters of a longer line are followed by
// the next piece, and get nullptr; so does a text the load does not own.
char* InPlaceEnd(std::span<char> owned, std::string_view line, bool endedLine) {
  if (owned.empty()) return nullptr;
  const std::size_t end = static_cast<std::size_t>(line.data() - owned.data()) + line.size();
  if (!endedLine && owned[end] != '\0') return nullptr;
  return owned.data() + end;
}

void PrintBanner(const ObitState& st) {
  PrintOutput(st, "*** %s ***\n  (obituary engine: loads Obits.txt, sized by Varnook.ini)\n",
              "Varnook 1.4 Tester 4/7/98");
  PrintOutput(st, "  Problems found while loading go to the engine's log,\n");
  PrintOutput(st, "  each with its line number.\n");
}

// The last slot of the table belongs to the end marker, so it takes one
// selector less than MaxSelectors. A full table ends the reading.
void HandleSelectorLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  if (IsFull(st.Selectors.size(), st.MaxSelectors - 1LL)) {
    ReportProblem(st, FoundOnLine(kTooManySelectors, ctx.LineNumber, line,
                                  {.Field = "MaxSelectors", .Limit = st.MaxSelectors}));
    ctx.Stopped = true;
    return;
  }
  st.Selectors.push_back(ParseSelectorLine(st, line.substr(kSelectorLead), ctx.LineNumber));
}

void HandleWelcome(ObitState& st, LoadContext& ctx, std::string_view line) {
  // The seconds follow the ':' and the command's word; of a longer word
  // (":Welcomes 7" is a Welcome command too) the letters after it are read
  // with them.
  const std::string_view rest = line.substr(1 + CommandWord(kWelcomeCommand).size());
  st.WelcomeSeconds = 5;
  if (rest.empty())
    ReportWarning(st, FoundOnLine(kWelcomeWithoutSeconds, ctx.LineNumber, line));
  else
    ParseWelcomeSeconds(st, rest);
  ctx.WelcomeText.clear();  // of several Welcome sections the last one counts
  ctx.SawWelcome = true;
}

void HandleCommand(ObitState& st, LoadContext& ctx, std::string_view line, Command command) {
  if (command == kSelectorCommand) HandleSelectorLine(st, ctx, line);
  if (command == kWelcomeCommand) HandleWelcome(st, ctx, line);
  if (command == kUnknownCommand)
    ReportProblem(st, FoundOnLine(kUnknownCommandLine, ctx.LineNumber, line));
  ctx.Mode = ModeAfterCommand(command);
}

void ReportStrayLine(ObitState& st, const LoadContext& ctx, std::string_view line) {
  ReportProblem(st, FoundOnLine(kStrayLine, ctx.LineNumber, line));
}

// A join (Connect) or leave (Disconnect) template.
void AddJoinTemplate(ObitState& st, const LoadContext& ctx, bool leave, std::string_view line) {
  std::vector<std::string_view>& table = leave ? st.DisconnectMessages : st.ConnectMessages;
  if (IsFull(table.size(), st.MaxConnectMessages)) {
    const std::string_view section = CommandWord(leave ? kDisconnectCommand : kConnectCommand);
    ReportProblem(st, FoundOnLine(kTooManyJoinMessages, ctx.LineNumber, line,
                                  {.Field = section, .Template = kJoinTemplate,
                                   .Limit = st.MaxConnectMessages}));
    return;
  }
  const std::string_view stored = KeepText(st, ctx, line);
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
  // The text shown is the line with its line feed; the line is named.
  ReportProblem(st, Found(kWelcomeTooLong, ctx.LineNumber, withFeed, 0, line.size(),
                          {.Limit = static_cast<int>(kWelcomeLimit - 1)}));
}

void AddSubstitutionEntry(ObitState& st, const LoadContext& ctx, std::string_view line) {
  Substitution* current = ctx.CurrentSubstitution;
  if (!current) {
    ReportProblem(st, FoundOnLine(kEntryWithoutSubstitution, ctx.LineNumber, line));
    return;
  }
  if (IsFull(current->Entries.size(), st.MaxObitMessages)) {
    ReportProblem(st, FoundOnLine(kTooManyEntries, ctx.LineNumber, line,
                                  {.Field = "MaxObitMessages", .Name = current->Name,
                                   .Limit = st.MaxObitMessages}));
    return;
  }
  // Not checked here: the entries are checked where a [name] line copies
  // them under a selector.
  current->Entries.push_back(KeepText(st, ctx, line));
}

void BeginSubstitution(ObitState& st, LoadContext& ctx, std::string_view line) {
  Substitution* made = NewSubstitution(st, BracketName(line), ctx.CurrentSubstitution);
  if (!st.SubstitutionList) st.SubstitutionList = made;
  ctx.CurrentSubstitution = made;
}

// A full selector, at a template line (text is the line) or at the name of
// a [name] line (text is the name, which the problem also names).
void ReportSelectorFull(ObitState& st, LineWord lineWord, int lineNumber, std::string_view text,
                        std::size_t offset, std::string_view name = {}) {
  ReportProblem(st,
                Found(kTooManyMessages, lineNumber, text, offset, text.size(),
                      {.Field = "MaxObitMessages", .Name = name, .Limit = st.MaxObitMessages}),
                lineWord);
}

// Stores a template line under selector (a "[name]" line, which copies a
// Substitution's entries, is the loader's other case). A full selector is
// reported and counted. Problems name ctx's line number.
void AddSelectorMessage(ObitState& st, Selector& selector, std::string_view line,
                        const LoadContext& ctx) {
  const int lineNumber = ctx.LineNumber;
  if (IsFull(selector.Messages.Count, st.MaxObitMessages)) {
    return ReportSelectorFull(st, kUpperLine, lineNumber, line, 0);
  }
  if (ctx.LineEnd) *ctx.LineEnd = '\0';  // kept in place, else copied
  AddMessage(st, selector, line);
  CheckObitMessage(st, line, lineNumber);
}

// Copies every entry of the Substitution that a [name] line names into the
// selector; the texts kept in the file are shared, not copied again.
void CopySubstitution(ObitState& st, Selector& selector, std::string_view line, int lineNumber) {
  const std::string_view name = BracketName(line);
  const std::size_t at = static_cast<std::size_t>(name.data() - line.data());
  const Substitution* found = FindSubstitution(st, name);
  if (!found) {
    ReportProblem(st, Found(kUnknownSubstitution, lineNumber, name, at, name.size(),
                            {.Name = name}));
    return;
  }
  for (std::string_view entry : found->Entries) {
    if (IsFull(selector.Messages.Count, st.MaxObitMessages)) {
      return ReportSelectorFull(st, kLowerLine, lineNumber, name, at, name);
    }
    AddMessage(st, selector, entry);
    CheckCopiedMessage(st, entry, lineNumber, at, name.size());
  }
}

// One case per role of a line (obit/definitions.h), as the mode gives it;
// the line is classified once, here, and its command with it.
void HandleLine(ObitState& st, LoadContext& ctx, std::string_view line) {
  const LineClass read = ClassifyLineAndCommand(ctx.Mode, line);
  switch (read.Role) {
    case kCommentRole:
    case kEmptyRole:
      break;
    case kSelectorRole:
    case kCommandRole:
      HandleCommand(st, ctx, line, read.Word);
      break;
    case kStrayRole:
      ReportStrayLine(st, ctx, line);
      break;
    case kTemplateRole:
      AddSelectorMessage(st, st.Selectors.back(), line, ctx);
      break;
    case kCopyRole:
      CopySubstitution(st, st.Selectors.back(), line, ctx.LineNumber);
      break;
    case kJoinRole:
      AddJoinTemplate(st, ctx, false, line);
      break;
    case kLeaveRole:
      AddJoinTemplate(st, ctx, true, line);
      break;
    case kWelcomeRole:
      AddWelcomeLine(st, ctx, line);
      break;
    case kSubstitutionNameRole:
      BeginSubstitution(st, ctx, line);
      break;
    case kSubstitutionEntryRole:
      AddSubstitutionEntry(st, ctx, line);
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
    PrintOutput(st, "\n\n\n\nVarnook ERROR: Found %d parse errors.\nCheck Tuskarel.txt\n\n\n\n",
                st.ErrorCount);
  PrintOutput(st, "Varnook loaded.\n");
}

// When the table's limit is small beside the file (one selector or fewer
// for every kBytesPerSelectorRoom bytes), the limit is taken as the room
// without counting: the count walks the whole file, and would save room of
// at most about a third of the file's size, which stays untouched.
constexpr std::size_t kBytesPerSelectorRoom = 100;

// Room for the selectors of contents at once: grown a doubling at a time,
// the table was copied again and again and held up to three times over.
// At most what the table takes; counted by their lines' start (": ") when
// that limit is large beside the file. Only a hint: without the room, the
// table grows as it goes.
void ReserveSelectors(ObitState& st, std::string_view contents) {
  const long long most = st.MaxSelectors - 1LL;
  if (most <= 0) return;
  auto lines = static_cast<std::size_t>(most);
  if (lines > contents.size() / kBytesPerSelectorRoom) {
    // Found by their colons, which few other lines hold, not line by line.
    lines = 0;
    for (std::size_t at = contents.find(':'); at != std::string_view::npos;
         at = contents.find(':', at + 1)) {
      if ((at == 0 || contents[at - 1] == '\n') && contents.substr(at + 1).starts_with(' '))
        ++lines;
    }
    if (IsFull(lines, most)) lines = static_cast<std::size_t>(most);
  }
  try {
    st.Selectors.reserve(st.Selectors.size() + lines);
  } catch (const std::bad_alloc&) {
  }
}

// Loads contents into st; false when memory ran out part-way, which leaves
// what was stored before that line. owned, when given, is contents with its
// terminator, kept by st's stores: its templates are kept in place.
bool LoadText(ObitState& st, std::string_view contents, std::span<char> owned = {}) {
  LoadContext ctx;
  // The working state starts with no join or leave template stored.
  st.ConnectMessages.clear();
  st.DisconnectMessages.clear();
  ReserveSelectors(st, contents);
  text::LineReader reader(contents);
  std::string_view line;
  bool whole = true;
  try {
    while (!ctx.Stopped && reader.Next(line)) {
      ctx.LineNumber = reader.LineNumber();
      ctx.LineEnd = InPlaceEnd(owned, line, reader.EndedLine());
      HandleLine(st, ctx, line);
    }
  } catch (const std::bad_alloc&) {
    // Whatever was stored before this line stays usable; the tables are
    // whole, since every store either completes or leaves them untouched.
    PrintOutput(st,
        "Varnook Error: Out of memory at line %d of the definition file; "
        "the rest of it is not loaded.\n",
        ctx.LineNumber);
    whole = false;
  }
  FinishLoad(st, ctx);
  return whole;
}

// Loads a text passed in from a copy that st keeps as it keeps a file read,
// so that its templates too stay where they lie; without room for the copy,
// each template is copied as it is stored. False when memory ran out
// part-way.
bool LoadCopy(ObitState& st, std::string_view contents) {
  text::FileText* kept = nullptr;
  try {
    text::FileText copy;
    copy.resize(contents.size());
    if (!contents.empty()) std::memcpy(copy.data(), contents.data(), contents.size());
    kept = &KeepFile(st, copy);
  } catch (const std::bad_alloc&) {
    return LoadText(st, contents);
  }
  return LoadText(st, kept->view(), std::span<char>(kept->data(), kept->size() + 1));
}

// A new load starts with no selector and no Substitution; texts stored
// before stay where they are, as views into them may still be held.
void ForgetDefinitions(ObitState& st) {
  st.Selectors.clear();
  st.SubstitutionList = nullptr;
  if (FindStores(st)) ForgetNames(StoresOf(st).FirstByName);
  ForgetMessages(st);
}

// Reads "Obits.txt" into st's stores, where its templates will stay; kept
// is set when it was read. No room to keep it is no room to read it.
DataFileRead ReadAndKeep(ObitState& st, std::string& path, text::FileText*& kept) {
  text::FileText contents;
  const DataFileRead read = ReadDataFile(st, "Obits.txt", path, contents);
  if (read != kDataFileRead) return read;
  try {
    kept = &KeepFile(st, contents);
  } catch (const std::bad_alloc&) {
    return kDataFileTooLarge;
  }
  return read;
}

// LoadObitFile: the number of problems, or a load:: code.
int ReadObitFile(ObitState& st) {
  PrintBanner(st);
  ForgetDefinitions(st);
  std::string path;
  text::FileText* kept = nullptr;
  const DataFileRead read = ReadAndKeep(st, path, kept);
  if (read == kDataFileTooLarge) {
    // Nothing was loaded: the counts stay -1, as for a missing file.
    PrintOutput(st, "Varnook Error: Not enough memory to read Obits.txt; nothing was loaded.\n");
    return load::kOutOfMemory;
  }
  if (read != kDataFileRead) {
    PrintOutput(st, "Varnook Error: COULD NOT OPEN VARNOOK FILE %s!\n", path.c_str());
    ReportUncountedError(st, Found(read == kDataFileMissing ? kDefinitionFileMissing
                                                            : kDefinitionFileUnreadable,
                                   0, path, 0, 0));
    return read == kDataFileMissing ? load::kDefinitionsMissing : load::kDefinitionsUnreadable;
  }
  if (!LoadText(st, kept->view(), std::span<char>(kept->data(), kept->size() + 1)))
    return load::kOutOfMemory;
  return st.ErrorCount;
}

// Runs load, which reads settings and definitions into st (a number of
// problems or a load:: code), so that memory running out anywhere in it is
// a failed load: st is then left as after a missing definition file.
template <typename Load>
int LoadWhole(ObitState& st, Load run) {
  try {
    const int status = run();
    if (status == load::kOutOfMemory) ForgetLoad(st);
    return status;
  } catch (const std::bad_alloc&) {
    ForgetLoad(st);
    return load::kOutOfMemory;
  }
}

}  // namespace

void ForgetLoad(ObitState& st) {
  ForgetDefinitions(st);
  st.ConnectMessages.clear();
  st.DisconnectMessages.clear();
  st.ConnectCount = -1;
  st.DisconnectCount = -1;
  st.WelcomeSeconds = 5;
  st.WelcomeText = "Varnook 1.4";  // fits the text's own buffer
}

void ReportFieldError(ObitState& st, int code, std::string_view selectorText,
                      std::string_view label, std::string_view field, int line) {
  if (code != 0) return;
  const std::size_t at = kSelectorLead + static_cast<std::size_t>(field.data() - selectorText.data());
  ReportProblem(st, Found(kSelectorField, line, selectorText, at, field.size(),
                          {.Field = label, .Value = field}));
}

namespace {

// Whether c ends a selector field. Every separator is a blank or a control
// character, so the first test passes most characters of a word alone.
bool EndsField(unsigned char c) { return c <= ' ' && text::IsFieldSeparator(c); }

// The field that begins at from: up to the next separator or end. from
// moves past that one separator, so two separators in a row leave an empty
// field, and fields past the end are empty (at end).
std::string_view NextField(const char*& from, const char* end) {
  const char* stop = from;
  while (stop != end && !EndsField(static_cast<unsigned char>(*stop))) ++stop;
  const std::string_view field(from, static_cast<std::size_t>(stop - from));
  from = stop == end ? end : stop + 1;
  return field;
}

}  // namespace

Selector ParseSelectorLine(ObitState& st, std::string_view text, int line) {
  Selector made;
  made.Line = line;
  const char* at = text.data();
  const char* const end = at + text.size();
  for (const SelectorField& f : SelectorFields()) {
    const std::string_view field = NextField(at, end);
    made.*f.Member = f.Parse(field);
    // Only a field that reads as no code is named.
    if (made.*f.Member == 0) ReportFieldError(st, 0, text, f.Label, field, line);
  }
  return made;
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
  LoadCopy(st, contents);  // grindle and the checker keep what a short load gave
}

void LoadObitText(ObitState& st, std::string_view contents, std::string_view file) {
  SetProblemFile(st, file);
  LoadObitText(st, contents);
}

void LoadObitFile(ObitState& st) { ReadObitFile(st); }

void LoadObitFile() { LoadObitFile(State()); }

int ReloadObitStatus(ObitState& live) {
  std::unique_ptr<ObitState> fresh;
  int status = load::kOutOfMemory;
  try {
    fresh = std::make_unique<ObitState>();
    KeepHostChoices(live, *fresh);
    InitObitState(*fresh);
    status = fresh->SettingsOutOfMemory ? load::kOutOfMemory : ReadObitFile(*fresh);
    // The draws made during the load are the host's sequence moving on.
    live.Random = fresh->Random;
    if (status < 0) return status;  // never a partial or empty configuration
    // A rendered text in the live record stays valid until the next
    // rendering: it moves along with the record's new contents.
    fresh->ObitText = live.ObitText;
    fresh->LastSelectorLine = live.LastSelectorLine;
  } catch (const std::bad_alloc&) {
    return load::kOutOfMemory;  // the live configuration stays
  }
  std::swap(live, *fresh);  // the old contents go with fresh
  return status;
}

bool ReloadObitFiles(ObitState& live) { return ReloadObitStatus(live) >= 0; }

int LoadObitStatus(ObitState& st) {
  return LoadWhole(st, [&st] {
    InitObitState(st);
    return st.SettingsOutOfMemory ? load::kOutOfMemory : ReadObitFile(st);
  });
}

// As LoadObitStatus, with LoadObitSettingsText and LoadText in place of
// the files' reading: the same steps, in the same order.
int LoadTextsStatus(ObitState& st, std::optional<std::string_view> settings,
                    std::string_view definitions) {
  return LoadWhole(st, [&] {
    ResetObitState(st);
    const std::string settingsPath = MakeDataPath(st, "Varnook.ini");
    SetProblemFile(st, settingsPath);
    if (settings)
      LoadObitSettingsText(st, *settings);
    else
      ReportSettingsMissing(st, settingsPath);
    PrintBanner(st);
    ForgetDefinitions(st);
    SetProblemFile(st, MakeDataPath(st, "Obits.txt"));
    return LoadCopy(st, definitions) ? st.ErrorCount : load::kOutOfMemory;
  });
}

bool ReloadObitFiles() { return ReloadObitFiles(State()); }

}  // namespace grindle::obit
