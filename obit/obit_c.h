// SPDX-License-Identifier: MIT
/* The obituary engine for hosts written in C (C99 or later), or for any
 * language that calls C. It wraps the C++ interface of obit/obit.h and the
 * model gender table of gender/model.h; link with
 * `pkg-config --cflags --libs grindle`. See docs/embedding.md.
 *
 * A host makes an engine with obit_engine_new and passes it to every call.
 * Engines share nothing that changes: each has its own random sequence,
 * templates, log, output stream and problem handler. One engine is used by
 * one thread at a time, and never from inside its own problem handler;
 * different engines may run in different threads at once.
 *
 * Misuse is a result, not a crash: a NULL engine, or a call into an engine
 * from inside its own problem handler, changes nothing; every function that
 * returns a code returns OBIT_MISUSE then, and every other one does nothing
 * or gives the harmless answer its comment names.
 *
 * Lifetimes:
 *  - A rendered obituary (obit_choose) lives in one engine buffer until the
 *    engine's next rendering of an obituary or its next obit_load, which
 *    empties it (obit_reload keeps it); copy it if you keep it.
 *  - Everything loaded (templates, the welcome text) lives until the next
 *    obit_load, or the next obit_reload that succeeds.
 *  - Join and leave lines are written into the caller's buffer.
 *  - The texts of an obit_problem live only for the handler's call.
 */
#ifndef GRINDLE_OBIT_OBIT_C_H_
#define GRINDLE_OBIT_OBIT_C_H_

#include <stddef.h>
#include <stdio.h>

#include "obit/version.h"
#include "text/api.h"

GRINDLE_API_BEGIN

#ifdef __cplusplus
/* Nothing the engine throws ever reaches a C caller: running out of memory
 * outside the loads (obit_load, obit_reload, obit_load_models), which say so
 * in their result, ends the process instead. */
#define OBIT_C_NOTHROW noexcept
extern "C" {
#else
#define OBIT_C_NOTHROW
#endif

/* ---- The codes of a death ------------------------------------------------
 * A death is six codes, always passed in this order: killer type, killer
 * gender, victim gender, weapon, power, body state. A death's code that no
 * selector names (0, -1, 999) fits only the selectors whose field is a
 * wildcard: "any" ('*'), or a field the loader could not read. */

enum {
  OBIT_KILLER_ANY = 1,
  OBIT_KILLER_SELF = 2,
  OBIT_KILLER_ENEMY = 3,
  OBIT_KILLER_ENVIRONMENT = 4
};

/* For the killer, the victim, a joining player and a player model. */
enum {
  OBIT_GENDER_UNKNOWN = 0, /* obit_model_gender of an unknown model */
  OBIT_GENDER_MALE = 1,
  OBIT_GENDER_FEMALE = 2,
  OBIT_GENDER_NEUTER = 3,
  OBIT_GENDER_ANY = 4
};

enum { OBIT_POWER_ANY = 1, OBIT_POWER_QUAD = 2, OBIT_POWER_NORMAL = 3 };

/* 1 to 3 are ordered: a higher code is a more destroyed body. */
enum { OBIT_BODY_NORMAL = 1, OBIT_BODY_GIB = 2, OBIT_BODY_MEGAGIB = 3, OBIT_BODY_ANY = 4 };

enum {
  OBIT_WEAPON_BLASTER = 2,
  OBIT_WEAPON_SHOTGUN = 3,
  OBIT_WEAPON_SUPER_SHOTGUN = 4,
  OBIT_WEAPON_MACHINEGUN = 5,
  OBIT_WEAPON_CHAINGUN = 6,
  OBIT_WEAPON_GRENADE_LAUNCHER = 7,
  OBIT_WEAPON_GRENADE_SPLASH = 8,
  OBIT_WEAPON_HAND_GRENADE = 9,
  OBIT_WEAPON_HAND_GRENADE_SPLASH = 10,
  OBIT_WEAPON_HAND_GRENADE_HELD = 11,
  OBIT_WEAPON_ROCKET_LAUNCHER = 12,
  OBIT_WEAPON_ROCKET_SPLASH = 13,
  OBIT_WEAPON_HYPERBLASTER = 14,
  OBIT_WEAPON_RAILGUN = 15,
  OBIT_WEAPON_BFG_LASER = 16,
  OBIT_WEAPON_BFG_EFFECT = 17,
  OBIT_WEAPON_BFG_BLAST = 18,
  OBIT_WEAPON_TELEFRAG = 19,
  OBIT_WEAPON_ANY_ENEMY = 20, /* a group in selectors; no death has it */
  OBIT_WEAPON_SUICIDE = 21,
  OBIT_WEAPON_LAVA = 51,
  OBIT_WEAPON_SLIME = 52,
  OBIT_WEAPON_WATER = 53,
  OBIT_WEAPON_FALL = 54,
  OBIT_WEAPON_SQUISH = 55,
  OBIT_WEAPON_TOUCH = 56,
  OBIT_WEAPON_EXIT = 57,
  OBIT_WEAPON_LASER = 58,
  OBIT_WEAPON_ANY_ENVIRONMENT = 59, /* a group in selectors; no death has it */
  OBIT_WEAPON_ANY = 80
};

/* ---- Engines -------------------------------------------------------------- */

typedef struct obit_engine obit_engine;

/* A new engine, with nothing loaded (every death gets an error text, joins
 * and leaves the fallback line), output to stdout, no handler and a random
 * sequence of its own; NULL when memory ran out. */
obit_engine* obit_engine_new(void) OBIT_C_NOTHROW;

/* Frees an engine and everything it loaded; NULL is allowed. Texts taken
 * from it are gone with it. From inside the engine's own problem handler it
 * does nothing: the engine stays. */
void obit_engine_free(obit_engine* engine) OBIT_C_NOTHROW;

/* ---- Loading -------------------------------------------------------------- */

/* What obit_load and obit_reload return when a load failed; any other
 * result, 0 or more, is the number of problems found in the files.
 * obit_result_text names each. */
#define OBIT_DEFINITIONS_MISSING (-1)    /* there is no "Obits.txt" */
#define OBIT_DEFINITIONS_UNREADABLE (-2) /* "Obits.txt" is there but could not be read */
#define OBIT_OUT_OF_MEMORY (-3)          /* memory ran out while loading */
/* What every function that returns a code gives for a NULL engine, or for a
 * call into an engine from inside its own problem handler; nothing changed. */
#define OBIT_MISUSE (-4)

/* Gives every setting its default, applies "Varnook.ini" and reads
 * "Obits.txt", both from folder ("data" and "data/" are the same; NULL or ""
 * is the working directory). Every problem is written to log (NULL: to no
 * log; see obit_set_log) and handed to the problem handler. A missing
 * settings file is no problem: the defaults stand. When the definition file
 * cannot be loaded (a negative result), the engine holds no templates: every
 * death gets an error text, joins and leaves the fallback line; a load that
 * runs out of memory part-way (the settings file's read included) keeps
 * nothing of what it read.
 * Returns the number of problems, or one of the codes above. */
int obit_load(obit_engine* engine, const char* folder, FILE* log) OBIT_C_NOTHROW;

/* Loads the same folder afresh, for the same log, while the host runs. The
 * new files replace the live ones only when the load succeeded: when the
 * definition file is missing or unreadable, or memory runs out anywhere in
 * the load, the engine keeps everything it had, and the result is that code;
 * otherwise it is the new files' number of problems. To look at new files
 * before trusting them, load them into a new engine instead (see
 * docs/embedding.md). */
int obit_reload(obit_engine* engine) OBIT_C_NOTHROW;

/* Makes log the engine's log from now on, without a load; NULL: no log. The
 * engine never closes it: keep it open until it is replaced, the engine is
 * freed, or the next obit_load names another. */
void obit_set_log(obit_engine* engine, FILE* log) OBIT_C_NOTHROW;

/* Restarts the engine's own random sequence (which template, which substitution
 * entry). Seed it once, for instance from time(NULL); a fixed seed gives the
 * same draws every run. */
void obit_seed(obit_engine* engine, unsigned int seed) OBIT_C_NOTHROW;

/* ---- Obituaries ----------------------------------------------------------- */

/* The largest obituary is OBIT_OBITUARY_SIZE - 1 characters. */
#define OBIT_OBITUARY_SIZE 512

/* The obituary for a death: the first selector of the definition file that
 * fits the death and has templates, one of them at random, rendered for the
 * two names (NULL is the empty name). A rendered obituary has no trailing
 * newline and lives until the next obituary is rendered. When no selector
 * fits, the result is a constant error text that ends in a newline, such as
 * "*** ERROR: Diagnosed enemy kill, but no obit match found.\n". Never NULL;
 * on misuse the empty text "".
 * Highlighted characters have their top bit set: treat the text as bytes. */
const char* obit_choose(obit_engine* engine, const char* victim, const char* killer,
                        int killer_type, int killer_gender, int victim_gender, int weapon,
                        int power, int body_state) OBIT_C_NOTHROW;

/* The same choice, written to the log: the obituary and a newline, returning
 * 2, or the error text, returning 1 (OBIT_MISUSE: nothing written). */
int obit_report(obit_engine* engine, const char* victim, const char* killer, int killer_type,
                int killer_gender, int victim_gender, int weapon, int power,
                int body_state) OBIT_C_NOTHROW;

/* ---- Join and leave lines ------------------------------------------------- */

/* A buffer of this size always holds a whole join or leave line. */
#define OBIT_LINE_SIZE 1024

/* Renders one of the loaded join (Connect) templates, chosen at random, for a
 * player name (NULL is the empty name) and gender into out, which holds size
 * bytes: at most size - 1 characters and a terminator, never more. When no
 * join template was loaded, the line is made from "$N entered the game\n".
 * A line ends in a newline when its template does, or when it reached the
 * engine's limit of 1022 characters and was cut there; a line cut short
 * because a name would not fit ends right before that name, with no
 * newline, and so does a line cut to fit out. Returns the length of the
 * whole line, as snprintf does: a result of size or more means the line was
 * cut. With size 0 nothing is written (out may then be NULL). On misuse the
 * line is empty: 0, and a terminator when size is 1 or more. */
size_t obit_join(obit_engine* engine, char* out, size_t size, const char* name,
                 int gender) OBIT_C_NOTHROW;

/* The same with the leave (Disconnect) templates. With none loaded, the line
 * is made from the same fallback as obit_join. */
size_t obit_leave(obit_engine* engine, char* out, size_t size, const char* name,
                  int gender) OBIT_C_NOTHROW;

/* ---- The welcome text ------------------------------------------------------ */

/* The definition file's welcome text (each line ending in a newline), or the
 * engine's default; the engine never shows it. Lives until the next load.
 * On misuse "". */
const char* obit_welcome_text(const obit_engine* engine) OBIT_C_NOTHROW;

/* How many seconds to show the welcome text, 1 to 999; on misuse 0. */
int obit_welcome_seconds(const obit_engine* engine) OBIT_C_NOTHROW;

/* ---- Problems and output -------------------------------------------------- */

/* What a problem is; the same kinds as obit::ProblemCode. */
enum {
  OBIT_PROBLEM_DEFINITION_FILE_MISSING = 0,
  OBIT_PROBLEM_SETTINGS_FILE_MISSING,
  OBIT_PROBLEM_SETTING_BELOW_MINIMUM,
  OBIT_PROBLEM_WELCOME_WITHOUT_SECONDS,
  OBIT_PROBLEM_UNKNOWN_COMMAND_LINE,
  OBIT_PROBLEM_STRAY_LINE,
  OBIT_PROBLEM_SELECTOR_FIELD,
  OBIT_PROBLEM_UNKNOWN_SUBSTITUTION,
  OBIT_PROBLEM_TOO_MANY_MESSAGES,
  OBIT_PROBLEM_TOO_MANY_JOIN_MESSAGES,
  OBIT_PROBLEM_WELCOME_TOO_LONG,
  OBIT_PROBLEM_ENTRY_WITHOUT_SUBSTITUTION,
  OBIT_PROBLEM_TOO_MANY_ENTRIES,
  OBIT_PROBLEM_TOO_MANY_SELECTORS,
  OBIT_PROBLEM_UNKNOWN_SPECIFIER,
  OBIT_PROBLEM_UNDEFINED_SUBSTITUTION,
  OBIT_PROBLEM_UNCLOSED_SUBSTITUTION,
  /* "Obits.txt" is there but could not be read (a folder, no permission);
   * OBIT_PROBLEM_DEFINITION_FILE_MISSING is for a file that is not there */
  OBIT_PROBLEM_DEFINITION_FILE_UNREADABLE
};

/* One problem or warning found while loading. The texts are never NULL and
 * live only for the handler's call. */
typedef struct obit_problem {
  int kind;            /* OBIT_PROBLEM_... */
  int is_warning;      /* 1: a warning, not counted in the load's result; a
                          definition file that could not be opened is an
                          error (0), though not counted either */
  const char* file;    /* the path as the engine opened it */
  int line;            /* the line in that file; 0 when there is none */
  const char* message; /* the problem's first log line, without a newline */
  const char* text;    /* the offending text; may be empty */
  const char* words;   /* what is wrong, without the log line's tag and line number */
  const char* kind_name; /* the kind's name, as grindle-check shows it ("stray-line") */
  /* Where on its line the text that the problem names stands, in bytes:
     from the line's start (0) and how many. A problem of a whole line names
     the line; one without a line names nothing (0, 0). A problem of a
     template that a [name] line copied names that name. */
  size_t offset;
  size_t length;
  /* What it is about, "" where the kind has no such part: */
  const char* field;     /* a selector field's label, a setting's key (raised,
                            or the limit of a full table), or "Connect" or
                            "Disconnect" for a full section */
  const char* value;     /* the selector field's word, the setting's value */
  const char* name;      /* the Substitution name of a [name] line or a
                            reference; of an unclosed '%', the rest after it */
  const char* specifier; /* an unknown specifier: the template from its '$' */
  int template_kind;     /* OBIT_TEMPLATE_... of a problem in a template */
  int limit;             /* the number the words name (a minimum, a maximum,
                            the welcome text's most characters); 0: none */
  int copied;            /* 1: found in an entry that a [name] line copied, and
                            named at that name; else 0 */
} obit_problem;

/* The kinds of template that obit_problem.template_kind names. */
enum {
  OBIT_TEMPLATE_NONE = -1,    /* the problem is not in a template */
  OBIT_TEMPLATE_OBITUARY = 0, /* under a selector */
  OBIT_TEMPLATE_JOIN = 1      /* under Connect or Disconnect */
};

typedef void (*obit_problem_handler)(const obit_problem* problem, void* context);

/* Calls handler(problem, context) once for every problem, after its lines
 * went to the log. NULL removes the handler. It stays across loads. */
void obit_set_problem_handler(obit_engine* engine, obit_problem_handler handler,
                              void* context) OBIT_C_NOTHROW;

/* Where the engine prints besides the log (its banner, the load summary,
 * could-not-open lines): stdout until set; NULL silences it. The model
 * table's messages (obit_load_models), which belong to no engine, follow the
 * stream set last by any engine. */
void obit_set_output(obit_engine* engine, FILE* stream) OBIT_C_NOTHROW;

/* The kind's name as grindle-check shows it ("stray-line") for an
 * OBIT_PROBLEM_... code, or "" for a number that is no kind. Never NULL. */
const char* obit_problem_kind_name(int kind) OBIT_C_NOTHROW;

/* ---- Asking the engine ----------------------------------------------------- */

/* The engine's version, "major.minor.patch", such as "0.3.0". */
const char* obit_version(void) OBIT_C_NOTHROW;

/* The same version as a number, major * 10000 + minor * 100 + patch (300 for
 * 0.3.0): the library's at run time, to compare with GRINDLE_VERSION_NUMBER
 * of obit/version.h, the headers' at build time. */
int obit_version_number(void) OBIT_C_NOTHROW;

/* A short text for a result of obit_load or obit_reload, or for a negative
 * code that another function returned: one for each code above ("out of
 * memory"), "loaded" for 0 or more (a number of problems), and "no result
 * of grindle" for any other negative number. Never NULL. */
const char* obit_result_text(int result) OBIT_C_NOTHROW;

/* The line, in the definition file, of the selector that answered the
 * engine's last obit_choose or obit_report; 0 when none did (no selector
 * fitted, or nothing was chosen yet), and on misuse. A reload keeps it. */
int obit_last_selector_line(const obit_engine* engine) OBIT_C_NOTHROW;

/* ---- Player model genders -------------------------------------------------- */

/* Reads a model data file (lines "model:letter") into a new model table,
 * which replaces the one before only when the whole file was read. Returns
 * 1 when the file was read; 0 when it could not be opened or read (missing,
 * a folder, no permission); OBIT_OUT_OF_MEMORY when memory ran out anywhere
 * in the load; OBIT_MISUSE for a NULL path. Whatever failed, the table that
 * was there stays as it was; the process never ends for it. The table is
 * one for the process: load it from one thread, before engines in other
 * threads ask it. Its messages go to the stream that obit_set_output set
 * last (stdout until then), not to the log. */
int obit_load_models(const char* path) OBIT_C_NOTHROW;

/* The gender of a player model ("male", "cyborg", a model of the table;
 * compared without regard to case), or OBIT_GENDER_UNKNOWN. A host holding
 * "model/skin" passes the model alone. */
int obit_model_gender(const char* model) OBIT_C_NOTHROW;

#ifdef __cplusplus
}  // extern "C"
#endif

GRINDLE_API_END

#endif /* GRINDLE_OBIT_OBIT_C_H_ */
