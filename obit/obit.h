// The obituary engine: composes the line that announces a player's death
// from the message templates of a definition file, and the lines that
// announce a player joining or leaving. This is the header a game server
// includes to embed the engine; see docs/embedding.md.
//
// The engine keeps all of its state in one record, State(). It is single
// threaded and not reentrant: every rendering overwrites the same buffers.
#ifndef GRINDLE_OBIT_OBIT_H_
#define GRINDLE_OBIT_OBIT_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace obit {

// Keeps a copy of every text the loader stores, for the rest of the run.
// Each copy is followed by a zero byte, so view.data() is also a C text.
// Texts live in large blocks: a definition file of a hundred thousand lines
// costs a few allocations, not one per line.
class TextStore {
 public:
  std::string_view Store(std::string_view text);

  // Keeps a whole text (a definition file) for the rest of the run, so that
  // its lines can be kept where they stand instead of copied. Returns the
  // kept bytes followed by their zero byte, which the span includes. When
  // memory runs out, text is left as it was.
  std::span<char> Keep(std::string&& text);

 private:
  std::deque<std::string> kept_;  // a deque never moves what it holds
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;  // bytes taken in the last block
  std::size_t size_ = 0;  // size of the last block
};

// Keeps the template lists of every selector, each list in one piece, in
// large blocks: a definition file of many selectors costs a few
// allocations, not one or two per selector.
class MessageStore {
 public:
  // The list run with message added at its end. A run that ends where the
  // store's last block ends (the selector being loaded) grows in place;
  // any other run, or one that no longer fits, is copied to the end first.
  // run itself stays readable either way.
  std::span<const std::string_view> Append(std::span<const std::string_view> run,
                                           std::string_view message) {
    // Inline, for the common case: the selector being loaded gets one more.
    if (run.data() + run.size() == next_ && next_ != end_) {
      *next_++ = message;
      return {run.data(), run.size() + 1};
    }
    return MoveAndAppend(run, message);
  }

 private:
  std::span<const std::string_view> MoveAndAppend(std::span<const std::string_view> run,
                                                  std::string_view message);

  std::vector<std::unique_ptr<std::string_view[]>> blocks_;
  std::string_view* next_ = nullptr;  // the first free entry of the last block
  std::string_view* end_ = nullptr;   // the end of the last block
};

// One selector line of the definition file and the obituary templates under
// it. Codes are those of text/codes.h; 0 marks a field the loader could not
// read, which matches every death.
struct Selector {
  int KillerType = 0;
  int WeaponType = 0;
  int PowerType = 0;
  int KillerGender = 0;
  int VictimGender = 0;
  int BodyState = 0;
  int Line = 0;  // of the definition file, as the engine counts lines
  // Texts owned by the engine's TextStore, in a list kept by its
  // MessageStore; templates copied from a Substitution share its entry
  // texts.
  std::span<const std::string_view> Messages;

  int MessageCount() const { return static_cast<int>(Messages.size()); }
};

// A named list of alternative texts: %name% in a template picks one at
// random, [name] under a selector copies them all into its messages.
struct Substitution {
  std::string_view Name;
  std::vector<std::string_view> Entries;
  Substitution* Next = nullptr;

  int EntryCount() const { return static_cast<int>(Entries.size()); }
};

// Finds a Substitution of SubstitutionList by name without walking the
// list: NewSubstitution adds what it links behind the list's last one, and
// FindSubstitution builds it afresh from the list whenever the list's head
// or the number of Substitutions made is not what it last saw.
struct SubstitutionIndex {
  const Substitution* Head = nullptr;  // the list it holds
  const Substitution* Tail = nullptr;  // that list's last Substitution
  std::size_t Made = 0;                // Substitutions made when it was kept
  std::size_t Used = 0;                // slots taken
  struct Slot {
    const Substitution* Entry = nullptr;  // nullptr: a free slot
    std::size_t Hash = 0;                 // of its name, folded
    std::uint64_t Folded[2] = {};         // a name of at most 16 characters
  };
  std::vector<Slot> Slots;  // a power of two of them, or none
};

inline constexpr int kObitBufferSize = 512;   // ObitText and ObitWork
inline constexpr int kJoinBufferSize = 1024;  // both buffers of a join line
using JoinBuffer = std::array<char, kJoinBufferSize>;

// The engine's one module-wide record.
struct ObitState {
  // Settings (Varnook.ini). Every table holds at most what they allow;
  // memory follows what is stored, so a huge setting costs nothing unused.
  int MaxConnectMessages = 20;  // join templates, and leave templates
  int MaxObitMessages = 20;     // templates per selector, entries per substitution
  int MaxSelectors = 1000;      // selectors, plus one slot for the end marker
  int MaxSubstitutions = 5;     // read and checked; sizes nothing

  int WelcomeSeconds = 5;
  std::string WelcomeText = "Varnook 1.4";

  std::vector<std::string_view> ConnectMessages;
  std::vector<std::string_view> DisconnectMessages;
  int ConnectCount = -1;  // -1 until a definition file has been read
  int DisconnectCount = -1;

  std::vector<Selector> Selectors;  // in file order
  Substitution* SubstitutionList = nullptr;

  std::FILE* LogFile = nullptr;  // every warning and problem; flushed per write
  int ErrorCount = 0;            // problems found while loading
  std::string DataDirPrefix;     // put in front of every data file name

  // The last rendered obituary and the working copy of its template.
  std::array<char, kObitBufferSize> ObitText{};
  std::array<char, kObitBufferSize> ObitWork{};

  // Owners of what the loader stores.
  TextStore Texts;
  MessageStore SelectorMessages;
  std::deque<Substitution> SubstitutionStore;  // stable addresses for Next
  SubstitutionIndex SubstitutionNames;
};

// The engine's state. Inline: the loader and the renderer reach it at every
// line and every reference.
inline ObitState& State() {
  static ObitState state;
  return state;
}

// ---- What loading finds ---------------------------------------------------------
// Every problem and warning that loading writes to LogFile is also handed,
// as data, to the host's problem handler (when one is set), so that a host
// or a checker can tell the kinds apart without reading the log.

enum ProblemCode : int {
  kDefinitionFileMissing,     // "Obits.txt" could not be opened (not counted)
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
};

struct Problem {
  ProblemCode Code;
  bool IsWarning;            // warnings are not counted in ErrorCount
  std::string_view File;     // the path as the engine opened it
  int Line;                  // as the engine counts lines (a split line counts twice); 0: none
  std::string_view Message;  // the first line written to LogFile, without its line feed
  std::string_view Text;     // the offending text (the line, name or template); may be empty
};

// Called once for every problem, after its lines went to LogFile. The views
// live only for the call.
using ProblemHandler = void (*)(const Problem& problem, void* context);

// Sets (or, with nullptr, removes) the handler. It stays across loads.
void SetProblemHandler(ProblemHandler handler, void* context);

// ---- Where the engine prints ----------------------------------------------------

// Sets the stream for what the engine prints beside LogFile (the banner, the
// load summary, could-not-open lines): standard output until a host chooses
// another; nullptr silences it.
void SetObitOutput(std::FILE* stream);

// That stream, or nullptr when silenced.
std::FILE* ObitOutput();

// ---- Start-up ----------------------------------------------------------

// Gives every setting its default, applies "Varnook.ini" and empties every
// table. Requires LogFile and DataDirPrefix to be set; keeps both.
void InitObitState();

// Applies the settings file; warnings for values below a minimum go to
// LogFile, a missing file is reported on standard output.
void LoadObitSettings();

// DataDirPrefix followed by the file name, with no separator added.
std::string MakeDataPath(std::string_view fileName);

// Prints the banner, reads "Obits.txt" into the tables, logs and counts
// every problem, and prints a summary on standard output.
void LoadObitFile();

// Loads the settings and the definition file afresh while a host runs:
// into a fresh state, with the live state's LogFile and DataDirPrefix, which
// replaces the live one only when the definition file could be read. True
// when it replaced it. A missing file leaves the live configuration as it was.
bool ReloadObitFiles();

// ---- Substitutions ---------------------------------------------------------

// Makes a new, empty Substitution named name and links it behind current
// (when given). Putting the first one at the head of SubstitutionList is the
// caller's step. The list is meant to grow only this way (or by setting its
// head): FindSubstitution notices a new head or a new Substitution, not a
// Next changed by hand.
Substitution* NewSubstitution(std::string_view name, Substitution* current);

// The first Substitution whose name equals name (case-blind), or nullptr.
const Substitution* FindSubstitution(std::string_view name);

// One entry of the named Substitution, chosen by one random draw; nothing,
// and no draw, when there is no such Substitution or it has no entries.
std::optional<std::string_view> PickSubstitution(std::string_view name);

// ---- Load-time checks --------------------------------------------------------
// Each problem is two lines in LogFile and one count in ErrorCount.

void CheckJoinMessage(std::string_view text, int line);
void CheckObitMessage(std::string_view text, int line);
void CheckSubstitutionRefs(std::string_view text, int line);
void CheckJoinSpecifiers(std::string_view text, int line);
void CheckObitSpecifiers(std::string_view text, int line);

// ---- Obituaries ---------------------------------------------------------------
// A death is six codes of text/codes.h, always in this order: killer type,
// killer gender, victim gender, weapon, power, body state.

// 1 when every field of the selector accepts the death.
int SelectorMatches(const Selector& selector, int killerType, int killerGender, int victimGender,
                    int weapon, int power, int bodyState);

// The rendered obituary for the first selector that fits the death and has
// messages, or a constant error text naming the kind of death. A rendered
// text lives in ObitText until the next rendering.
const char* ChooseObituary(std::string_view victim, std::string_view killer, int killerType,
                           int killerGender, int victimGender, int weapon, int power,
                           int bodyState);

// Writes the choice to LogFile: the obituary and a newline, returning 2, or
// the error text, returning 1.
int ReportObituary(std::string_view victim, std::string_view killer, int killerType,
                   int killerGender, int victimGender, int weapon, int power, int bodyState);

// Renders one obituary template into ObitText and returns it.
const char* RenderObituary(std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState);

// Replaces every %name% reference of the zero-terminated text in buffer by a
// random entry of that Substitution, one level deep.
void ExpandSubstitutions(std::span<char> buffer);

// ---- Join and leave messages -------------------------------------------------

// Renders the template in templateBuffer (used as work space) into output
// for a player name and gender.
void RenderJoinMessage(JoinBuffer& templateBuffer, JoinBuffer& output, std::string_view name,
                       int gender);

// Copies input into output (at most limit bytes with the terminator),
// replacing every occurrence of token (case-blind). Returns the number of
// replacements, or -1 when one did not fit.
int ReplaceAll(std::span<char> output, std::string_view input, std::string_view token,
               std::string_view replacement, int limit);

}  // namespace obit

#endif  // GRINDLE_OBIT_OBIT_H_
