// SPDX-License-Identifier: MIT
// The obituary engine: composes the line that announces a player's death
// from the message templates of a definition file, and the lines that
// announce a player joining or leaving. This is the header a game server
// includes to embed the engine; see docs/embedding.md. It needs C++20
// (find_package(grindle) and grindle.pc say so); a C host includes
// obit/obit_c.h instead.
//
// The engine keeps all of its state in one record, ObitState, which every
// operation takes; State() is the default one, and an Engine owns one of its
// own. One state is used by one thread at a time, and is not reentrant:
// every rendering overwrites its buffers. Different states may be used by
// different threads at once, as long as each draws from its own random
// sequence (every Engine does; see OwnRandom).
#ifndef GRINDLE_OBIT_OBIT_H_
#define GRINDLE_OBIT_OBIT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "obit/template.h"
#include "text/api.h"
#include "text/random.h"

GRINDLE_API_BEGIN
namespace grindle::obit {

// Where a selector's templates stand in its state's table of templates:
// Count entries from First on. A selector's template lines follow each
// other in the file, so its templates are one run of the table.
struct MessageRun {
  std::uint32_t First = 0;
  std::uint32_t Count = 0;
};

// One selector line of the definition file and the obituary templates under
// it. Codes are those of text/codes.h; 0 marks a field the loader could not
// read, which matches every death. SelectorMessages reads its templates.
struct Selector {
  int KillerType = 0;
  int WeaponType = 0;
  int PowerType = 0;
  int KillerGender = 0;
  int VictimGender = 0;
  int BodyState = 0;
  int Line = 0;  // of the definition file, as the engine counts lines
  MessageRun Messages;

  int MessageCount() const { return static_cast<int>(Messages.Count); }
};

// The engine's own records behind a state (its texts, its index of
// Substitution names, its table of templates); named here only so that a
// state can own them and a list of templates can read them.
struct Stores;

// The templates of one selector, as views of the texts the engine keeps:
// what SelectorMessages gives. Each is a C text too (data() ends in a zero
// byte). A list lives as long as the texts: until the next load or
// InitObitState of its state.
class MessageList {
 public:
  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const MessageList* list, std::size_t at) : list_(list), at_(at) {}
    std::string_view operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const MessageList* list_ = nullptr;
    std::size_t at_ = 0;
  };

  MessageList() = default;
  MessageList(const Stores* stores, MessageRun run) : stores_(stores), run_(run) {}

  std::size_t size() const { return run_.Count; }
  bool empty() const { return run_.Count == 0; }
  std::string_view operator[](std::size_t i) const;
  std::string_view front() const { return (*this)[0]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, run_.Count}; }

 private:
  const Stores* stores_ = nullptr;  // whose table the run is of
  MessageRun run_;
};

// One of the six fields of a selector line, in the order they are written:
// the label the loader's problems name it by, the reader of its word (0 for
// a word it does not know), the code that its '*' reads as, and where the
// selector keeps it. The one list of the fields: the loader, the choice and
// the tools beside the engine all walk it.
struct SelectorField {
  const char* Label;                   // "KillerType"
  int (*Parse)(std::string_view word);  // text/codes.h
  const char* (*Name)(int code);        // its display name (text/codes.h)
  int AnyCode;                         // '*'
  int Selector::*Member;
  // The body state fits a death of that state or a worse one
  // (text::BodyStateAtLeast); every other field fits its own code only.
  bool AtLeast;
};

inline constexpr int kSelectorFieldCount = 6;

// The six fields, in the order of the selector line.
std::span<const SelectorField> SelectorFields();

// A named list of alternative texts: %name% in a template picks one at
// random, [name] under a selector copies them all into its messages.
struct Substitution {
  std::string_view Name;
  std::vector<std::string_view> Entries;
  Substitution* Next = nullptr;

  int EntryCount() const { return static_cast<int>(Entries.size()); }
};

struct Problem;

// Called once for every problem, after its lines went to LogFile. The views
// live only for the call.
using ProblemHandler = void (*)(const Problem& problem, void* context);

struct StoresDeleter {
  void operator()(Stores* stores) const;
};

inline constexpr int kObitBufferSize = 512;   // ObitText
inline constexpr int kJoinBufferSize = 1024;  // both buffers of a join line
using JoinBuffer = std::array<char, kJoinBufferSize>;

// One configuration of the engine: its settings, what it loaded, its log
// and its last rendered obituary. A host may hold several.
struct ObitState {
  // Settings (Varnook.ini). Every table holds at most what they allow;
  // memory follows what is stored, so a huge setting costs nothing unused.
  int MaxConnectMessages = 20;  // join templates, and leave templates
  int MaxObitMessages = 20;     // templates per selector, entries per substitution
  int MaxSelectors = 1000;      // one more than the selectors the table takes
  int MaxSubstitutions = 5;     // read and checked; sizes nothing

  int WelcomeSeconds = 5;
  std::string WelcomeText = "Varnook 1.4";  // shown to a joining player

  std::vector<std::string_view> ConnectMessages;
  std::vector<std::string_view> DisconnectMessages;
  int ConnectCount = -1;  // -1 until a definition file has been read
  int DisconnectCount = -1;

  std::vector<Selector> Selectors;  // in file order
  Substitution* SubstitutionList = nullptr;

  std::FILE* LogFile = nullptr;  // problems, warnings, reported obituaries; flushed per write
  int ErrorCount = 0;            // problems found while loading
  std::string DataDirPrefix;     // put in front of every data file name

  // What the host chose for this state besides LogFile and DataDirPrefix;
  // InitObitState and ReloadObitFiles keep all of them.
  std::FILE* Output = stdout;  // banner, load summary, could-not-open lines; nullptr: none
  ProblemHandler Handler = nullptr;
  void* HandlerContext = nullptr;
  // The sequence that this state's random choices draw from: the process-wide
  // one of text/random.h while OwnRandom is false (so every state that a
  // program makes shares it, as grindle's one seed wants), else Random.
  // Drawing changes no configuration, so it works on a const state too.
  bool OwnRandom = false;
  mutable text::RandomSequence Random;

  // Set when memory ran out while reading "Varnook.ini": the defaults stand
  // in for the file, which grindle accepts, but an engine's load fails whole.
  bool SettingsOutOfMemory = false;

  // The definition-file line of the selector that answered the last
  // ChooseObituary or ReportObituary; 0 when none did.
  int LastSelectorLine = 0;

  // The last rendered obituary.
  std::array<char, kObitBufferSize> ObitText{};

 private:
  friend Stores& MakeStores(ObitState& st);
  friend inline Stores& StoresOf(ObitState& st);  // obit/stores.h
  friend inline const Stores* FindStores(const ObitState& st);  // obit/stores.h
  // Every text and record the loader stored for this state; made when the
  // first one is stored.
  std::unique_ptr<Stores, StoresDeleter> Storage;
};

// The engine's default state: the one record that the operations without a
// state parameter work on, the same record for the whole run. A successful
// ReloadObitFiles() gives it new contents.
ObitState& State();

// ---- How long what the engine hands out stays valid ----------------------------
// - A rendered text (ObitText, ChooseObituary's and RenderObituary's result):
//   until the next rendering into the same state, or InitObitState, which
//   empties it; a reload leaves it as it was.
// - Templates, Substitution names and entries, selectors, WelcomeText: until
//   the next InitObitState(), or the next ReloadObitFiles() that returns
//   true. A failed reload leaves all of them as they were. A MessageList:
//   as long, and until the next load into the same state.
// - A Problem handed to the handler: for the call only.

// ---- What loading finds ---------------------------------------------------------
// Every problem and warning that loading finds (those it writes to LogFile,
// and a missing Varnook.ini) is also handed, as data, to the host's problem
// handler (when one is set), so that a host
// or a checker can tell the kinds apart without reading the log.

enum ProblemCode : int {
  kDefinitionFileMissing,     // there is no "Obits.txt" (an error, not counted)
  kSettingsFileMissing,       // "Varnook.ini" could not be opened: defaults (warning)
  kSettingBelowMinimum,       // a Varnook.ini value raised to its minimum (warning)
  kWelcomeWithoutSeconds,     // "Welcome" with nothing after it (warning)
  kUnknownCommandLine,        // a ':' line naming no command
  kStrayLine,                 // a content line where a command was expected
  kSelectorField,             // a selector field its reader does not know
  kUnknownSubstitution,       // a "[name]" line under a selector naming none
  kTooManyMessages,           // a selector beyond MaxObitMessages
  kTooManyJoinMessages,       // Connect or Disconnect beyond MaxConnectMessages
  kWelcomeTooLong,            // the welcome text beyond 1023 characters
  kEntryWithoutSubstitution,  // a Substitutions entry before any '[' line
  kTooManyEntries,            // a Substitution beyond MaxObitMessages
  kTooManySelectors,          // the selector table full: reading stopped
  kUnknownSpecifier,          // a '$' specifier the template's kind does not know
  kUndefinedSubstitution,     // a %name% naming no Substitution defined above
  kUnclosedSubstitution,      // a '%' with no closing '%'
  kDefinitionFileUnreadable,  // "Obits.txt" is there but could not be read (an error, not counted)
};

inline constexpr int kProblemCodeCount = kDefinitionFileUnreadable + 1;

// What each code is called where a tool names it (grindle-check's
// "[too-many-messages]", the C interface) and what it means, in a line.
struct ProblemKind {
  ProblemCode Code;
  const char* Name;
  const char* Description;
};

// Every code's kind, row i for code i.
std::span<const ProblemKind> ProblemKinds();

// The kind name of a code; "" for a number that is no code.
const char* ProblemKindName(int code);

// What a problem is about, as data: set where the loader finds it, and the
// facts its log line is formatted from. The views live as the problem's.
struct ProblemSubject {
  // The name of what was read or exceeded: a selector field's label
  // ("WeaponType"), a setting's key ("MaxSelectors": raised to its minimum,
  // or the limit of a full table), the section of a join or leave template
  // ("Connect" or "Disconnect"); "" for the other codes.
  std::string_view Field = {};
  // The word of a selector field, or the text after a setting's '='.
  std::string_view Value = {};
  // A Substitution's name: of a [name] line, of a %name% reference; of an
  // unclosed '%', the rest of the template after it.
  std::string_view Name = {};
  // An unknown specifier: the template from its '$' on.
  std::string_view Specifier = {};
  // The kind of template a template problem was found in.
  std::optional<TemplateKind> Template = {};
  // A template problem found in an entry that a [name] line copied under a
  // selector: the problem names that name, not the entry's text.
  bool Copied = false;
  // The number its words name: the minimum a setting was raised to, the
  // MaxSelectors or MaxObitMessages exceeded; or the characters the welcome
  // text holds at most; 0 for none.
  int Limit = 0;
};

struct Problem {
  ProblemCode Code = kStrayLine;
  // A warning, not counted in ErrorCount. A definition file that could not
  // be opened is an error, though not counted either: the load failed.
  bool IsWarning = false;
  // The path of the file as the engine opened it, or the name that a text
  // loaded from memory was given (LoadObitText).
  std::string_view File;
  int Line = 0;              // as the engine counts lines (a split line counts twice); 0: none
  // What is wrong, in words: the first log line without its "ERROR: line N:"
  // or "Varnook Warning:" tag and without the line number, which Line holds.
  // Made from the facts below; a tool reads those, not these words.
  std::string_view Words;
  std::string_view Message;  // the first line written for it, without its line feed
  std::string_view Text;     // the offending text (the line, name or template); may be empty
  // Where on Line (the engine's line, as it read it) the text that the
  // problem names stands: its first byte, counted from 0, and its bytes. A
  // problem of a whole line names the line; a problem without a line (a
  // missing file) names nothing (0 and 0). A problem in a template that a
  // [name] line copied names that name on the [name] line.
  std::size_t Offset = 0;
  std::size_t Length = 0;
  ProblemSubject Subject;
};

// Sets (or, with nullptr, removes) st's handler. It stays across loads.
void SetProblemHandler(ObitState& st, ProblemHandler handler, void* context);
void SetProblemHandler(ProblemHandler handler, void* context);

// ---- Where the engine prints ----------------------------------------------------

// Sets the stream for what the engine prints beside LogFile (the banner, the
// load summary, could-not-open lines, running out of memory): standard
// output until a host chooses another; nullptr silences it. Every write to
// it is flushed. The form without a state sets State().Output.
void SetObitOutput(ObitState& st, std::FILE* stream);
void SetObitOutput(std::FILE* stream);

// That stream of State(), or nullptr when silenced.
std::FILE* ObitOutput();

// ---- The random sequence --------------------------------------------------------

// Restarts st's random sequence: its own when st.OwnRandom, else the
// process-wide one.
void SeedObitRandom(ObitState& st, std::uint32_t seed);

// The next value of st's random sequence, 0 to 32767: every random choice
// that the engine makes for st is one such draw.
int NextObitRandom(const ObitState& st);

// ---- Start-up and reloading -----------------------------------------------------
// Each operation from here on takes the state it reads or changes; the form
// without one works on State(). Two states never touch each other, except
// that states without OwnRandom share the process-wide random sequence.

// Gives every setting its default, applies "Varnook.ini" and empties every
// table. Requires LogFile and DataDirPrefix to be set; keeps both, and the
// host's choices beside them (Output, the handler, the random sequence).
void InitObitState(ObitState& st);
void InitObitState();

// Applies the settings file; warnings for values below a minimum go to
// LogFile and the handler, a missing file to st.Output and the handler.
void LoadObitSettings(ObitState& st);
void LoadObitSettings();

// Applies the text of a settings file, as LoadObitSettings applies the file
// once read (it reads it, then calls this). Its warnings name the file last
// opened for st.
void LoadObitSettingsText(ObitState& st, std::string_view contents);

// The keys of Varnook.ini that the engine reads (compared without regard to
// case, up to the '=' and blanks included), in its table's order.
std::vector<std::string_view> SettingKeys();

// DataDirPrefix followed by the file name, with no separator added.
std::string MakeDataPath(const ObitState& st, std::string_view fileName);
std::string MakeDataPath(std::string_view fileName);

// Prints the banner, reads "Obits.txt" into the tables, logs and counts
// every problem, and prints a summary on st.Output. Memory running out
// part-way keeps what was read before it (as grindle wants); an Engine's
// Load keeps nothing then.
void LoadObitFile(ObitState& st);
void LoadObitFile();

// Loads the settings and the definition file afresh while a host runs, into
// a fresh state with st's LogFile, DataDirPrefix and the host's choices. The
// fresh state's contents replace st's only when the whole load succeeded: a
// missing or unreadable file, or memory running out anywhere, never wipes a
// good configuration (its could-not-open lines and handler call still
// happen). True when they replaced them. st stays the same record, and keeps
// its last rendered text.
bool ReloadObitFiles(ObitState& st);
bool ReloadObitFiles();

// ---- Substitutions ---------------------------------------------------------

// The first Substitution made by loading, in file order, whose name equals
// name (case-blind, up to a zero byte in name), or nullptr. It finds the
// Substitutions that loading put in SubstitutionList, not records a host
// links in itself.
const Substitution* FindSubstitution(const ObitState& st, std::string_view name);
const Substitution* FindSubstitution(std::string_view name);

// One entry of the named Substitution, chosen by one random draw; nothing,
// and no draw, when there is no such Substitution or it has no entries.
std::optional<std::string_view> PickSubstitution(const ObitState& st, std::string_view name);
std::optional<std::string_view> PickSubstitution(std::string_view name);

// ---- Obituaries ---------------------------------------------------------------
// A death is six codes of text/codes.h, always in this order: killer type,
// killer gender, victim gender, weapon, power, body state.

// The templates of a selector of st, in file order.
MessageList SelectorMessages(const ObitState& st, const Selector& selector);

// 1 when every field of the selector accepts the death.
int SelectorMatches(const Selector& selector, int killerType, int killerGender, int victimGender,
                    int weapon, int power, int bodyState);

// The rendered obituary for the first selector that fits the death and has
// messages, or a constant error text naming the kind of death. A rendered
// text lives in st's ObitText until st's next rendering.
const char* ChooseObituary(ObitState& st, std::string_view victim, std::string_view killer,
                           int killerType, int killerGender, int victimGender, int weapon,
                           int power, int bodyState);
const char* ChooseObituary(std::string_view victim, std::string_view killer, int killerType,
                           int killerGender, int victimGender, int weapon, int power,
                           int bodyState);

// Writes the choice to LogFile: the obituary and a newline, returning 2, or
// the error text, returning 1.
int ReportObituary(ObitState& st, std::string_view victim, std::string_view killer,
                   int killerType, int killerGender, int victimGender, int weapon, int power,
                   int bodyState);
int ReportObituary(std::string_view victim, std::string_view killer, int killerType,
                   int killerGender, int victimGender, int weapon, int power, int bodyState);

// Renders one obituary template into ObitText and returns it.
const char* RenderObituary(ObitState& st, std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState);
const char* RenderObituary(std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState);

// RenderObituary without its last step: the <b> and </b> markers still in
// the text, which text::ApplyHighlight turns into RenderObituary's result.
// For tools that show highlighted text as text (grindle-check's proof sheet).
const char* RenderObituaryMarkup(ObitState& st, std::string_view victim, std::string_view killer,
                                 std::string_view templateText, int killerGender,
                                 int victimGender, int power, int bodyState);

// Replaces every %name% reference of the zero-terminated text in buffer by a
// random entry of that Substitution, one level deep.
void ExpandSubstitutions(const ObitState& st, std::span<char> buffer);
void ExpandSubstitutions(std::span<char> buffer);

// ---- Join and leave messages -------------------------------------------------

// Renders the template in templateBuffer (used as work space) into output
// for a player name and gender.
void RenderJoinMessage(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                       std::string_view name, int gender);
void RenderJoinMessage(JoinBuffer& templateBuffer, JoinBuffer& output, std::string_view name,
                       int gender);

// RenderJoinMessage before its highlighting: output holds the markers, and
// is not cut at the line's end; text::ApplyHighlight and that cut make
// RenderJoinMessage's line. For tools, as RenderObituaryMarkup.
void RenderJoinMarkup(const ObitState& st, JoinBuffer& templateBuffer, JoinBuffer& output,
                      std::string_view name, int gender);

// Renders one join or leave line for a player name and gender into out
// (terminated; work is scratch space). The template is one of the first
// count templates, chosen by one random draw; with none (count 0 or less)
// it is "$N entered the game\n", and nothing is drawn. A template longer
// than 1023 characters is cut.
void RenderRandomJoin(const ObitState& st, std::span<const std::string_view> templates, int count,
                      std::string_view name, int gender, JoinBuffer& work, JoinBuffer& out);
void RenderRandomJoin(std::span<const std::string_view> templates, int count, std::string_view name,
                      int gender, JoinBuffer& work, JoinBuffer& out);

// Copies input into output (at most limit bytes with the terminator),
// replacing every occurrence of token (case-blind). Returns the number of
// replacements, or -1 when one did not fit.
int ReplaceAll(std::span<char> output, std::string_view input, std::string_view token,
               std::string_view replacement, int limit);

// ---- An engine of its own ---------------------------------------------------------

// What Engine::Load and Engine::Reload return besides a number of problems
// (0 or more). The C interface's OBIT_DEFINITIONS_MISSING and its kin.
namespace load {
inline constexpr int kDefinitionsMissing = -1;     // there is no "Obits.txt"
inline constexpr int kDefinitionsUnreadable = -2;  // "Obits.txt" is there but could not be read
inline constexpr int kOutOfMemory = -3;            // memory ran out while loading
}  // namespace load

// One engine: a state record of its own, with its own random sequence,
// texts, log, output stream and problem handler, sharing nothing that
// changes with any other engine or with State(). Engines in different
// threads run side by side; one engine is used by one thread at a time.
// This is what the C interface's obit_engine wraps.
class Engine {
 public:
  Engine();

  // Gives every setting its default, applies folder's "Varnook.ini" and
  // reads its "Obits.txt" ("data" and "data/" are the same; "" is the working
  // directory), writing problems to log (nullptr: none). The number of
  // problems, or a load:: code.
  int Load(std::string_view folder, std::FILE* log);

  // As Load, from texts in memory instead of a folder's files: settings is
  // the text of "Varnook.ini" (std::nullopt: there is none, which gives the
  // defaults and its warning as a missing file does) and definitions that
  // of "Obits.txt". The texts stand for those files in the engine's folder,
  // the one that Reload reads: that of the last Load, Record().DataDirPrefix
  // ("" until a Load: the working directory). Problems carry those paths as
  // their File ("Varnook.ini" and "Obits.txt" with no folder), and their
  // words as a load of that folder gives them. The texts are copied, and
  // may go once this returns.
  int LoadTexts(std::optional<std::string_view> settings, std::string_view definitions,
                std::FILE* log);

  // Loads the same folder again, for the same log; the new files replace
  // the live ones only when the load succeeded. As Load, the result.
  int Reload();

  void SetLog(std::FILE* log) { st_.LogFile = log; }
  void SetOutput(std::FILE* stream) { st_.Output = stream; }
  void SetProblemHandler(ProblemHandler handler, void* context);
  void Seed(std::uint32_t seed) { text::SeedRandom(st_.Random, seed); }

  // ChooseObituary and ReportObituary on this engine.
  const char* Choose(std::string_view victim, std::string_view killer, int killerType,
                     int killerGender, int victimGender, int weapon, int power, int bodyState);
  int Report(std::string_view victim, std::string_view killer, int killerType, int killerGender,
             int victimGender, int weapon, int power, int bodyState);

  // A join or leave line, chosen at random, for a player name and gender,
  // cut to fit out (terminated when out is not empty). The length of the
  // whole line, as snprintf gives it.
  std::size_t Join(std::span<char> out, std::string_view name, int gender);
  std::size_t Leave(std::span<char> out, std::string_view name, int gender);

  const std::string& WelcomeText() const { return st_.WelcomeText; }
  int WelcomeSeconds() const { return st_.WelcomeSeconds; }
  int LastSelectorLine() const { return st_.LastSelectorLine; }

  // The state record itself, for every operation above that takes one.
  ObitState& Record() { return st_; }
  const ObitState& Record() const { return st_; }

 private:
  ObitState st_;
};

}  // namespace grindle::obit
GRINDLE_API_END

#endif  // GRINDLE_OBIT_OBIT_H_
