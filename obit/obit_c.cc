// SPDX-License-Identifier: MIT
#include "obit/obit_c.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "gender/model.h"
#include "obit/obit.h"
#include "obit/version.h"
#include "text/codes.h"
#include "text/random.h"

// An engine as the C interface hands it out: the C++ engine and the C
// handler that its problems are passed on to.
struct obit_engine {
  // Once a problem handler is set, the C++ engine is given this struct's address as its context,
  // so the struct has to stay at one address for as long as the engine lives.
  grindle::obit::Engine engine;
  // Null means no handler. PassProblemOn calls it without a test, so it must not be null while
  // that function is installed in the engine.
  obit_problem_handler handler = nullptr;
  // The host's own pointer, handed back to its handler unchanged; nothing here reads through it or
  // frees it.
  void* context = nullptr;
  // True while a load or reload runs: the only time the handler is called,
  // so a call that finds it set comes from inside the handler.
  bool busy = false;
};

namespace grindle::obit {
namespace {

// The C names are a copy of the C++ codes: a change on either side must
// show here, not as a wrong obituary in a host.
static_assert(OBIT_KILLER_ANY == text::killer::kAny && OBIT_KILLER_SELF == text::killer::kSelf &&
              OBIT_KILLER_ENEMY == text::killer::kEnemy &&
              OBIT_KILLER_ENVIRONMENT == text::killer::kEnvironment);
// Hosts pass these as plain ints and the calls below forward them unconverted, so equal numbers
// are the whole translation.
static_assert(OBIT_GENDER_MALE == text::gender::kMale &&
              OBIT_GENDER_FEMALE == text::gender::kFemale &&
              OBIT_GENDER_NEUTER == text::gender::kNeuter && OBIT_GENDER_ANY == text::gender::kAny);
static_assert(OBIT_POWER_ANY == text::power::kAny && OBIT_POWER_QUAD == text::power::kQuad &&
              OBIT_POWER_NORMAL == text::power::kNormal);
// obit_load and obit_reload return the engine's result as it is, so these numbers reach the host
// directly.
static_assert(OBIT_DEFINITIONS_MISSING == load::kDefinitionsMissing &&
              OBIT_DEFINITIONS_UNREADABLE == load::kDefinitionsUnreadable &&
              OBIT_OUT_OF_MEMORY == load::kOutOfMemory);
// obit_load_models returns the model table's result unchanged, so running out of memory needs the
// same number there as in a load.
static_assert(OBIT_OUT_OF_MEMORY == gender::kModelsOutOfMemory);
// Version 1.2.3 gives 10203. Numbers sort as versions do only while minor and patch stay below
// 100: 1.2.100 would give 10300, the same as 1.3.0.
static_assert(GRINDLE_VERSION_NUMBER == GRINDLE_VERSION_MAJOR * 10000 +
                                            GRINDLE_VERSION_MINOR * 100 + GRINDLE_VERSION_PATCH);
static_assert(OBIT_BODY_NORMAL == text::body::kNormal && OBIT_BODY_GIB == text::body::kGib &&
              OBIT_BODY_MEGAGIB == text::body::kMegagib && OBIT_BODY_ANY == text::body::kAny);

// One C code beside the C++ code it must equal, both as int so that a single check serves weapons
// and problems alike.
struct CodePair {
  int c;
  int cpp;
};

// True when every C code equals its C++ code.
constexpr bool AllSame(std::span<const CodePair> pairs) {
  // Only the pairs listed are compared, and an empty list passes, so a code left out of a table
  // goes unnoticed here.
  return std::all_of(pairs.begin(), pairs.end(), [](const CodePair& p) { return p.c == p.cpp; });
}

// Weapon codes from the host go to the engine without conversion. A new one is compared only once
// it has its own row here.
constexpr CodePair kWeaponCodes[] = {
    {OBIT_WEAPON_BLASTER, text::weapon::kBlaster},
    {OBIT_WEAPON_SHOTGUN, text::weapon::kShotgun},
    {OBIT_WEAPON_SUPER_SHOTGUN, text::weapon::kSuperShotgun},
    {OBIT_WEAPON_MACHINEGUN, text::weapon::kMachinegun},
    {OBIT_WEAPON_CHAINGUN, text::weapon::kChaingun},
    {OBIT_WEAPON_GRENADE_LAUNCHER, text::weapon::kGrenadeLauncher},
    {OBIT_WEAPON_GRENADE_SPLASH, text::weapon::kGrenadeSplash},
    {OBIT_WEAPON_HAND_GRENADE, text::weapon::kHandGrenade},
    {OBIT_WEAPON_HAND_GRENADE_SPLASH, text::weapon::kHandGrenadeSplash},
    {OBIT_WEAPON_HAND_GRENADE_HELD, text::weapon::kHandGrenadeHeld},
    {OBIT_WEAPON_ROCKET_LAUNCHER, text::weapon::kRocketLauncher},
    {OBIT_WEAPON_ROCKET_SPLASH, text::weapon::kRocketSplash},
    {OBIT_WEAPON_HYPERBLASTER, text::weapon::kHyperBlaster},
    {OBIT_WEAPON_RAILGUN, text::weapon::kRailgun},
    {OBIT_WEAPON_BFG_LASER, text::weapon::kBfgLaser},
    {OBIT_WEAPON_BFG_EFFECT, text::weapon::kBfgEffect},
    {OBIT_WEAPON_BFG_BLAST, text::weapon::kBfgBlast},
    {OBIT_WEAPON_TELEFRAG, text::weapon::kTelefrag},
    {OBIT_WEAPON_ANY_ENEMY, text::weapon::kAnyEnemy},
    {OBIT_WEAPON_SUICIDE, text::weapon::kSuicide},
    {OBIT_WEAPON_LAVA, text::weapon::kLava},
    {OBIT_WEAPON_SLIME, text::weapon::kSlime},
    {OBIT_WEAPON_WATER, text::weapon::kWater},
    {OBIT_WEAPON_FALL, text::weapon::kFall},
    {OBIT_WEAPON_SQUISH, text::weapon::kSquish},
    {OBIT_WEAPON_TOUCH, text::weapon::kTouch},
    {OBIT_WEAPON_EXIT, text::weapon::kExit},
    {OBIT_WEAPON_LASER, text::weapon::kLaser},
    {OBIT_WEAPON_ANY_ENVIRONMENT, text::weapon::kAnyEnvironment},
    {OBIT_WEAPON_ANY, text::weapon::kAny},
};
static_assert(AllSame(kWeaponCodes));

// PassProblemOn casts the engine's code straight to int for the host, which is right only while
// each row holds equal numbers.
constexpr CodePair kProblemCodes[] = {
    {OBIT_PROBLEM_DEFINITION_FILE_MISSING, kDefinitionFileMissing},
    {OBIT_PROBLEM_SETTINGS_FILE_MISSING, kSettingsFileMissing},
    {OBIT_PROBLEM_SETTING_BELOW_MINIMUM, kSettingBelowMinimum},
    {OBIT_PROBLEM_WELCOME_WITHOUT_SECONDS, kWelcomeWithoutSeconds},
    {OBIT_PROBLEM_UNKNOWN_COMMAND_LINE, kUnknownCommandLine},
    {OBIT_PROBLEM_STRAY_LINE, kStrayLine},
    {OBIT_PROBLEM_SELECTOR_FIELD, kSelectorField},
    {OBIT_PROBLEM_UNKNOWN_SUBSTITUTION, kUnknownSubstitution},
    {OBIT_PROBLEM_TOO_MANY_MESSAGES, kTooManyMessages},
    {OBIT_PROBLEM_TOO_MANY_JOIN_MESSAGES, kTooManyJoinMessages},
    {OBIT_PROBLEM_WELCOME_TOO_LONG, kWelcomeTooLong},
    {OBIT_PROBLEM_ENTRY_WITHOUT_SUBSTITUTION, kEntryWithoutSubstitution},
    {OBIT_PROBLEM_TOO_MANY_ENTRIES, kTooManyEntries},
    {OBIT_PROBLEM_TOO_MANY_SELECTORS, kTooManySelectors},
    {OBIT_PROBLEM_UNKNOWN_SPECIFIER, kUnknownSpecifier},
    {OBIT_PROBLEM_UNDEFINED_SUBSTITUTION, kUndefinedSubstitution},
    {OBIT_PROBLEM_UNCLOSED_SUBSTITUTION, kUnclosedSubstitution},
    {OBIT_PROBLEM_DEFINITION_FILE_UNREADABLE, kDefinitionFileUnreadable},
};
static_assert(AllSame(kProblemCodes));
// A code added to the engine needs its C name too.
static_assert(std::size(kProblemCodes) == kProblemCodeCount);

// Building a string_view from a null pointer is undefined, so null becomes an empty name. The view
// borrows the host's characters, which must stay in place while it is in use.
std::string_view NameOf(const char* name) { return name ? std::string_view(name) : ""; }

// Whether a call may use the engine: it exists, and no load of its own is
// under way (a call from inside its problem handler). Every other call gets
// OBIT_MISUSE or its documented harmless answer, and changes nothing.
bool Usable(const obit_engine* e) { return e != nullptr && !e->busy; }

// Marks e busy for one load; the handler's calls into e find it so.
class BusyWhileLoading {
 public:
  // Needs a pointer that has already passed Usable: null would be dereferenced, and a second guard
  // on the same engine would clear the flag while the outer load still runs.
  explicit BusyWhileLoading(obit_engine* e) : e_(e) { e_->busy = true; }
  // Clearing the flag in the destructor covers each way out of the load, after the return value
  // has been computed.
  ~BusyWhileLoading() { e_->busy = false; }
  // A copy would clear the flag when it died, letting calls in while the load is still going on.
  BusyWhileLoading(const BusyWhileLoading&) = delete;
  BusyWhileLoading& operator=(const BusyWhileLoading&) = delete;

 private:
  obit_engine* e_;
};

// A line of no characters, where out has room for its terminator.
size_t EmptyLine(char* out, size_t size) {
  // With size 1 the terminator takes the whole buffer; with a null buffer or size 0 nothing is
  // written. The length returned is 0 either way.
  if (out && size > 0) out[0] = '\0';
  return 0;
}

struct ResultText {
  int code;
  const char* text;
};

// Searched by obit_result_text, which answers for results of zero and above before it gets here,
// so rows are reached only by negative codes. The texts are literals that the host must not free.
constexpr ResultText kResultTexts[] = {
    {OBIT_DEFINITIONS_MISSING, "no definition file"},
    {OBIT_DEFINITIONS_UNREADABLE, "the definition file could not be read"},
    {OBIT_OUT_OF_MEMORY, "out of memory"},
    {OBIT_MISUSE, "misuse: no engine, or a call from inside its problem handler"},
};

// The C handler sees zero-terminated copies of the views; problems come
// only while loading, so the copies cost nothing when it counts.
void PassProblemOn(const Problem& problem, void* context) {
  // This context is the obit_engine registered by obit_set_problem_handler; the host's own context
  // is a field inside it.
  const obit_engine* target = static_cast<const obit_engine*>(context);
  const ProblemSubject& subject = problem.Subject;
  // A view need not end in a zero, so each is copied into a named string that lives until the
  // handler has returned. The pointers die with this function: a handler that wants to keep a text
  // must copy it.
  const std::string file(problem.File), message(problem.Message), text(problem.Text),
      words(problem.Words), field(subject.Field), value(subject.Value), name(subject.Name),
      specifier(subject.Specifier);
  // The template is optional, so its presence is tested before it is read. Anything present other
  // than kJoinTemplate counts as an obituary.
  const int templateKind = !subject.Template                  ? OBIT_TEMPLATE_NONE
                           : *subject.Template == kJoinTemplate ? OBIT_TEMPLATE_JOIN
                                                                : OBIT_TEMPLATE_OBITUARY;
  // The values are matched to the fields of obit_problem by position. Several neighbours are of
  // type const char*, so swapping two would still compile and give the host the wrong text.
  const obit_problem copy{static_cast<int>(problem.Code),
                          problem.IsWarning ? 1 : 0,
                          file.c_str(),
                          problem.Line,
                          message.c_str(),
                          text.c_str(),
                          words.c_str(),
                          ProblemKindName(problem.Code),
                          problem.Offset,
                          problem.Length,
                          field.c_str(),
                          value.c_str(),
                          name.c_str(),
                          specifier.c_str(),
                          templateKind,
                          subject.Limit,
                          subject.Copied ? 1 : 0};
  target->handler(&copy, target->context);
}

}  // namespace
}  // namespace grindle::obit

using namespace grindle;

extern "C" {

obit_engine* obit_engine_new(void) noexcept {
  try {
    // Either the allocation or the engine's constructor may throw bad_alloc, which becomes null
    // because C callers cannot catch it. Any other exception would end the program at noexcept.
    // The host releases the result with obit_engine_free.
    return new obit_engine;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void obit_engine_free(obit_engine* e) noexcept {
  // The load is still on the stack and BusyWhileLoading will write to the engine when it ends, so
  // deleting now would pull memory from under both. The host has to free it again after the load
  // returns.
  if (e && e->busy) return;  // freed from inside its own load: it stays
  delete e;
}

int obit_load(obit_engine* e, const char* folder, FILE* log) noexcept {
  if (!obit::Usable(e)) return OBIT_MISUSE;
  // Must come after the Usable check, which would otherwise find the flag set by this very call.
  const obit::BusyWhileLoading busy(e);
  return e->engine.Load(obit::NameOf(folder), log);
}

int obit_reload(obit_engine* e) noexcept {
  if (!obit::Usable(e)) return OBIT_MISUSE;
  // A reload takes the same guard as a load, so calls its problem handler makes on this engine are
  // refused too.
  const obit::BusyWhileLoading busy(e);
  return e->engine.Reload();
}

void obit_set_log(obit_engine* e, FILE* log) noexcept {
  if (obit::Usable(e)) e->engine.SetLog(log);
}

void obit_seed(obit_engine* e, unsigned int seed) noexcept {
  if (obit::Usable(e)) e->engine.Seed(seed);
}

const char* obit_choose(obit_engine* e, const char* victim, const char* killer, int killer_type,
                        int killer_gender, int victim_gender, int weapon, int power,
                        int body_state) noexcept {
  // A refused call gives an empty string rather than null, so the host can print the answer
  // untested.
  if (!obit::Usable(e)) return "";
  return e->engine.Choose(obit::NameOf(victim), obit::NameOf(killer), killer_type, killer_gender,
                          victim_gender, weapon, power, body_state);
}

int obit_report(obit_engine* e, const char* victim, const char* killer, int killer_type,
                int killer_gender, int victim_gender, int weapon, int power,
                int body_state) noexcept {
  // The int result leaves room for an error code, so refusal is told apart here, unlike in
  // obit_choose.
  if (!obit::Usable(e)) return OBIT_MISUSE;
  return e->engine.Report(obit::NameOf(victim), obit::NameOf(killer), killer_type, killer_gender,
                          victim_gender, weapon, power, body_state);
}

size_t obit_join(obit_engine* e, char* out, size_t size, const char* name, int gender) noexcept {
  if (!obit::Usable(e)) return obit::EmptyLine(out, size);
  // A null buffer is passed on with length 0 whatever size says: null with size 64 becomes an
  // empty span, so the engine sees no room to write.
  return e->engine.Join({out, out ? size : 0}, obit::NameOf(name), gender);
}

size_t obit_leave(obit_engine* e, char* out, size_t size, const char* name, int gender) noexcept {
  if (!obit::Usable(e)) return obit::EmptyLine(out, size);
  return e->engine.Leave({out, out ? size : 0}, obit::NameOf(name), gender);
}

const char* obit_welcome_text(const obit_engine* e) noexcept {
  if (!obit::Usable(e)) return "";
  // The pointer leads into a string that is not the host's to free, and it must not be used after
  // the engine is gone.
  return e->engine.WelcomeText().c_str();
}

int obit_welcome_seconds(const obit_engine* e) noexcept {
  return obit::Usable(e) ? e->engine.WelcomeSeconds() : 0;
}

void obit_set_problem_handler(obit_engine* e, obit_problem_handler handler,
                              void* context) noexcept {
  if (!obit::Usable(e)) return;
  e->handler = handler;
  e->context = context;
  // The engine gets PassProblemOn and this struct, never the host's function itself. A null
  // handler removes the hook, since PassProblemOn would otherwise call through null.
  e->engine.SetProblemHandler(handler ? obit::PassProblemOn : nullptr, e);
}

void obit_set_output(obit_engine* e, FILE* stream) noexcept {
  // Returning here also leaves the model table's stream alone, so a refused call changes neither
  // output. With several engines, the latest accepted call decides that shared stream.
  if (!obit::Usable(e)) return;
  e->engine.SetOutput(stream);
  gender::SetModelOutput(stream);  // the model table's messages follow, for the whole process
}

const char* obit_problem_kind_name(int kind) noexcept { return obit::ProblemKindName(kind); }

const char* obit_result_text(int result) noexcept {
  // Success is any result of zero or more, so 0 and 12 both read as loaded; only negative results
  // are looked up.
  if (result >= 0) return "loaded";
  for (const obit::ResultText& r : obit::kResultTexts)
    if (r.code == result) return r.text;
  return "no result of grindle";
}

// The version of project() in CMakeLists.txt, through the generated header.
const char* obit_version(void) noexcept { return GRINDLE_VERSION_STRING; }

int obit_version_number(void) noexcept { return GRINDLE_VERSION_NUMBER; }

int obit_last_selector_line(const obit_engine* e) noexcept {
  // 0 is also the answer for a null engine or one that is loading.
  return obit::Usable(e) ? e->engine.LastSelectorLine() : 0;
}

int obit_load_models(const char* path) noexcept {
  // Takes no engine, so no busy check applies. A null path is refused here, whereas obit_load
  // turns a null folder into an empty name.
  return path ? gender::ReplaceModelTable(path) : OBIT_MISUSE;
}

int obit_model_gender(const char* model) noexcept {
  return model ? gender::GenderOfModel(model) : OBIT_GENDER_UNKNOWN;
}

}  // extern "C"
