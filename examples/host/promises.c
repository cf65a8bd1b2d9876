/* SPDX-License-Identifier: MIT */
/* What obit/obit_c.h and docs/embedding.md promise a host, checked from
 * the outside as a host sees it: built against an installed grindle alone.
 *
 *   promises FOLDER
 *
 * writes its own small data files into FOLDER (an empty scratch folder),
 * prints one line for every promise that does not hold, and ends with
 * status 1 if there was one, else prints how many held. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "obit/obit_c.h"

/* checked goes up with each PROMISE that runs, broken with each that fails. main reads both once
   the test functions have returned, to choose the exit status. */
static int checked, broken;

/* The condition is expanded once, so a call with side effects may stand in it, and && inside it
   fixes the order of calls. A failure is printed and counted but does not stop the run. The
   do/while form makes the macro a single statement that takes a semicolon. */
#define PROMISE(condition, what)                                      \
  do {                                                                \
    ++checked;                                                        \
    if (!(condition)) {                                               \
      ++broken;                                                       \
      printf("broken (line %d): %s\n", __LINE__, what);               \
    }                                                                 \
  } while (0)

/* Writes text into folder/name, making the folder; the program stops when
 * it cannot, since every promise after it would read nothing. */
static void WriteFile(const char* folder, const char* name, const char* text) {
  char path[256];
  FILE* f;
  /* The result is ignored because the folder may already exist, as "." does. If it could not be
     made, fopen fails below and reports it. */
  mkdir(folder, 0755);
  snprintf(path, sizeof path, "%s/%s", folder, name);
  f = fopen(path, "wb");
  /* fputs may leave the text in the stream's buffer, so a full disk can show up as late as fclose.
     That is why its result counts too. */
  if (!f || fputs(text, f) == EOF || fclose(f) != 0) {
    fprintf(stderr, "promises: cannot write %s\n", path);
    exit(2);
  }
}

/* A death by the railgun, killer and victim male, a normal body unless
 * body says otherwise. */
static const char* Rail(obit_engine* e, const char* victim, const char* killer, int body) {
  return obit_choose(e, victim, killer, OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                     OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, body);
}

/* The length test comes first: for an empty text, n - 1 would wrap around and index far outside
   it. */
static int EndsInNewline(const char* text) {
  size_t n = strlen(text);
  return n > 0 && text[n - 1] == '\n';
}

/* A fresh engine whose own printing goes nowhere. */
static obit_engine* NewQuietEngine(unsigned seed) {
  obit_engine* e = obit_engine_new();
  if (!e) {
    fprintf(stderr, "promises: no engine\n");
    exit(2);
  }
  /* Silenced before any load, so that the engine's messages do not mix with the lines about broken
     promises. The fixed seed makes the draws the same from run to run. */
  obit_set_output(e, NULL);
  obit_seed(e, seed);
  return e;
}

/* What a problem handler saw. */
struct Seen {
  /* The stream that is also handed to obit_load; Watch skips its growth test when this is NULL. */
  FILE* log;
  long logBefore;  /* the log's length at the last call */
  /* Each call adds to calls and to exactly one of errors and warnings. */
  int errors, warnings, calls;
  int lastKind;
  int logGrewFirst; /* every call came after its lines went to the log */
  int textsPresent; /* no text was ever NULL */
  int namesAgree;   /* kind_name was obit_problem_kind_name(kind) every time */
  /* Holds at most 255 characters of the message, cut there if longer, and is empty when the
     message was NULL. */
  char lastMessage[256];
};

/* The problem handler given to the engine, with a struct Seen as its context. It learns the order
   of logging and calling from the log's position: if the problem's lines were written first, ftell
   has moved on since the previous call. */
static void Watch(const obit_problem* p, void* context) {
  struct Seen* s = (struct Seen*)context;
  long now = s->log ? ftell(s->log) : 0;
  ++s->calls;
  if (p->is_warning) ++s->warnings; else ++s->errors;
  s->lastKind = p->kind;
  /* A missing settings file is exempt from the growth test. For other kinds an unmoved position
     clears the flag: with logBefore at 120, now must be at least 121. */
  if (s->log && p->kind != OBIT_PROBLEM_SETTINGS_FILE_MISSING && now <= s->logBefore)
    s->logGrewFirst = 0;
  s->logBefore = now;
  /* The NULL test guards the strcmp in the else branch, which needs a kind_name to read. */
  if (!p->file || !p->message || !p->text || !p->words || !p->kind_name) s->textsPresent = 0;
  else if (strcmp(p->kind_name, obit_problem_kind_name(p->kind)) != 0) s->namesAgree = 0;
  snprintf(s->lastMessage, sizeof s->lastMessage, "%s", p->message ? p->message : "");
}

/* Clears the record before a load, so the counts that follow belong to that load alone. The three
   flags start at 1 because Watch can clear them but never sets them. */
static void StartWatching(struct Seen* s, FILE* log) {
  memset(s, 0, sizeof *s);
  s->log = log;
  s->logGrewFirst = s->textsPresent = s->namesAgree = 1;
}

static const char kGood[] =
    "# the promises' own definition file\n"
    ":Welcome 1\n"
    "Hello there\n"
    ":Connect\n"
    "$N joined\n"
    "$N arrived\n"
    "$N is here\n"
    ":Disconnect\n"
    "$N left\n"
    ": Enemy railgun * * * normal\n"
    "$V was railed by $K.\n"
    ": Enemy * * * * *\n"
    "$V died by $K's hand.\n"
    ": World * * * * *\n"
    "<b>$V</b> fell.\n"
    ":End\n";

static void FreshEngine(void) {
  obit_engine* e = NewQuietEngine(1);
  char line[OBIT_LINE_SIZE];
  const char* text = Rail(e, "V", "K", OBIT_BODY_NORMAL);
  PROMISE(strncmp(text, "*** ERROR", 9) == 0 && EndsInNewline(text),
          "nothing loaded: every death gets an error text ending in a newline");
  obit_join(e, line, sizeof line, "Ann", OBIT_GENDER_FEMALE);
  PROMISE(strcmp(line, "Ann entered the game\n") == 0, "nothing loaded: the fallback join line");
  obit_leave(e, line, sizeof line, "Ann", OBIT_GENDER_FEMALE);
  PROMISE(strcmp(line, "Ann entered the game\n") == 0, "nothing loaded: the fallback leave line");
  PROMISE(strcmp(obit_welcome_text(e), "Varnook 1.4") == 0 && obit_welcome_seconds(e) == 5,
          "nothing loaded: the default welcome, 5 seconds");
  PROMISE(obit_last_selector_line(e) == 0, "nothing chosen yet: last selector line 0");
  obit_engine_free(e);
  /* Freeing NULL must do nothing. There is no result to test, so getting past this call is the
     check. */
  obit_engine_free(NULL);
}

/* One engine goes through a series of loads, good and bad, with the same handler installed.
   StartWatching is called again before the loads whose problems are counted, and a join or a death
   afterwards shows what the load left in the engine. */
static void Loading(void) {
  obit_engine* e = NewQuietEngine(1);
  FILE* log = tmpfile();
  struct Seen seen;
  char a[OBIT_LINE_SIZE], b[OBIT_LINE_SIZE];
  StartWatching(&seen, log);
  obit_set_problem_handler(e, Watch, &seen);

  PROMISE(obit_load(e, "good", log) == 0, "a clean folder without Varnook.ini loads with 0");
  PROMISE(seen.warnings == 1 && seen.errors == 0 &&
              seen.lastKind == OBIT_PROBLEM_SETTINGS_FILE_MISSING,
          "a missing settings file is one warning, not counted");
  /* The folder has three join templates, so the seed is set to 5 before each of the two joins.
     Without that, the lines could differ although both loads read the same folder. */
  obit_seed(e, 5);
  obit_join(e, a, sizeof a, "Ann", OBIT_GENDER_FEMALE);
  PROMISE(obit_load(e, "good/", log) == 0, "\"good/\" loads as \"good\" does");
  obit_seed(e, 5);
  obit_join(e, b, sizeof b, "Ann", OBIT_GENDER_FEMALE);
  PROMISE(strcmp(a, b) == 0, "\"good\" and \"good/\" are the same folder");
  /* main has changed into the scratch folder and written an Obits.txt there, which both of these
     loads find. */
  PROMISE(obit_load(e, NULL, log) == 0 && obit_load(e, "", log) == 0,
          "NULL and \"\" are the working directory");

  StartWatching(&seen, log);
  PROMISE(obit_load(e, "missing", log) == OBIT_DEFINITIONS_MISSING,
          "no Obits.txt: OBIT_DEFINITIONS_MISSING");
  PROMISE(seen.errors == 1 && seen.lastKind == OBIT_PROBLEM_DEFINITION_FILE_MISSING &&
              strcmp(seen.lastMessage, "ERROR: Could not open missing/Obits.txt!") == 0,
          "no Obits.txt: one error of kind definition-file-missing");
  PROMISE(strncmp(Rail(e, "V", "K", OBIT_BODY_NORMAL), "*** ERROR", 9) == 0,
          "a failed load holds no templates");
  obit_join(e, a, sizeof a, "Ann", OBIT_GENDER_FEMALE);
  PROMISE(strcmp(a, "Ann entered the game\n") == 0, "a failed load gives the fallback line");

  /* Here Obits.txt exists but is a directory, made by main, which must be told apart from a file
     that is not there. */
  StartWatching(&seen, log);
  PROMISE(obit_load(e, "folder", log) == OBIT_DEFINITIONS_UNREADABLE,
          "an Obits.txt that is a folder: OBIT_DEFINITIONS_UNREADABLE");
  PROMISE(seen.errors == 1 && seen.lastKind == OBIT_PROBLEM_DEFINITION_FILE_UNREADABLE,
          "an Obits.txt that is a folder: one error of kind definition-file-unreadable");

  StartWatching(&seen, log);
  /* The log already holds text from the loads above, while StartWatching set logBefore to 0.
     Starting from the present length makes the first call prove growth too; otherwise it would
     pass even if nothing new had been written. */
  seen.logBefore = ftell(log);
  /* The three problems are errors in the definition file. The missing settings file is a warning
     and is left out of the result, so it does not turn the 3 into a 4. */
  PROMISE(obit_load(e, "broken", log) == 3 && seen.errors == 3,
          "the result counts the problems, one handler call each");
  PROMISE(seen.logGrewFirst, "the handler is called after the problem's lines went to the log");
  PROMISE(seen.textsPresent && seen.namesAgree, "a problem's texts are never NULL");
  PROMISE(strcmp(obit_problem_kind_name(OBIT_PROBLEM_STRAY_LINE), "stray-line") == 0 &&
              strcmp(obit_problem_kind_name(-1), "") == 0,
          "kind names as grindle-check shows them; \"\" for no kind");

  StartWatching(&seen, log);
  obit_load(e, "broken", log);
  PROMISE(seen.calls > 0, "the handler stays across loads");
  obit_set_problem_handler(e, NULL, NULL);
  /* The record is cleared after the handler is removed, so a single call during the next load
     would show as calls above 0. */
  StartWatching(&seen, log);
  obit_load(e, "broken", log);
  PROMISE(seen.calls == 0, "a NULL handler removes it");
  obit_engine_free(e);
  fclose(log);
}

/* Takes the file away and puts it back, to show that a failed reload changes nothing, while a
   later obit_load does replace what the engine holds. */
static void Reloading(void) {
  obit_engine* e = NewQuietEngine(1);
  char held[OBIT_OBITUARY_SIZE];
  const char* text;
  PROMISE(obit_load(e, "reload", NULL) == 0, "a folder to reload");
  text = Rail(e, "V", "K", OBIT_BODY_NORMAL);
  /* text points at storage the engine owns, so a copy is kept to compare with after later calls. */
  snprintf(held, sizeof held, "%s", text);
  PROMISE(obit_last_selector_line(e) == 10, "the answering selector's line");
  rename("reload/Obits.txt", "reload/Obits.old");
  PROMISE(obit_reload(e) == OBIT_DEFINITIONS_MISSING, "a reload of a missing file says so");
  PROMISE(strcmp(Rail(e, "V", "K", OBIT_BODY_NORMAL), held) == 0,
          "a failed reload keeps the live set");
  rename("reload/Obits.old", "reload/Obits.txt");
  /* The pointer is fetched before the reload and read after it. The && below makes the reload run
     first, so the comparison sees what the reload left behind. */
  text = Rail(e, "V", "K", OBIT_BODY_NORMAL);
  PROMISE(obit_reload(e) == 0 && strcmp(text, held) == 0,
          "a rendered obituary lives on across a reload");
  PROMISE(obit_last_selector_line(e) == 10, "a reload keeps the last selector line");
  /* The old pointer is read once more after obit_load. It must still be readable, but now leads to
     an empty text. */
  PROMISE(obit_load(e, "reload", NULL) == 0 && text[0] == '\0',
          "obit_load empties the held obituary");
  obit_engine_free(e);
}

static void Obituaries(void) {
  obit_engine* e = NewQuietEngine(1);
  const char* text;
  FILE* log = tmpfile();
  FILE* rotated = tmpfile();
  char line[64];
  obit_load(e, "good", log);
  text = Rail(e, "Vic", "Kil", OBIT_BODY_NORMAL);
  PROMISE(strcmp(text, "Vic was railed by Kil.") == 0, "a rendered obituary, no newline");
  PROMISE(strcmp(Rail(e, NULL, NULL, OBIT_BODY_NORMAL), " was railed by .") == 0,
          "a NULL name is the empty name");
  /* The railgun selector asks for a normal body, so a body of 0 passes it by and the next one,
     with a wildcard in that place, answers. */
  PROMISE(strcmp(Rail(e, "V", "K", 0), "V died by K's hand.") == 0,
          "a body state of 0 fits only a wildcard");
  text = obit_choose(e, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE, 999,
                     OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);
  PROMISE(strcmp(text, "V died by K's hand.") == 0, "an unknown weapon fits only a wildcard");
  text = obit_choose(e, "Al", "", OBIT_KILLER_ENVIRONMENT, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                     OBIT_WEAPON_LAVA, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);
  /* Top bits turn 'A' from 0x41 into 0xC1 and 'l' from 0x6C into 0xEC. The casts are needed
     because plain char may be signed, and 0xC1 would then compare as a negative number. The text
     after the markup stays plain. */
  PROMISE((unsigned char)text[0] == ('A' | 0x80) && (unsigned char)text[1] == ('l' | 0x80) &&
              strcmp(text + 2, " fell.") == 0,
          "highlighted characters have their top bit set");
  text = obit_choose(e, "V", "K", OBIT_KILLER_SELF, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                     OBIT_WEAPON_SUICIDE, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);
  PROMISE(strncmp(text, "*** ERROR", 9) == 0 && EndsInNewline(text) &&
              obit_last_selector_line(e) == 0,
          "no selector fits: an error text, last selector line 0");

  /* The report goes to the log that was passed to obit_load above; obit_report itself takes no
     stream. */
  PROMISE(obit_report(e, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                      OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL) == 2,
          "a reported obituary returns 2");
  obit_set_log(e, rotated);
  PROMISE(obit_report(e, "V", "K", OBIT_KILLER_SELF, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                      OBIT_WEAPON_SUICIDE, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL) == 1,
          "a reported error text returns 1");
  /* rewind goes back to the start and also makes the switch from writing to reading legal on this
     stream. The second fgets must fail: a further line would mean that the report made after
     obit_set_log still reached the old log. */
  rewind(log);
  PROMISE(fgets(line, sizeof line, log) && strcmp(line, "Vic was railed by Kil.\n") == 0 &&
              !fgets(line, sizeof line, log),
          "obit_report writes the obituary and a newline to the log, then not to the old one");
  rewind(rotated);
  PROMISE(fgets(line, sizeof line, rotated) && strncmp(line, "*** ERROR", 9) == 0,
          "obit_set_log: the next report goes to the new log");
  obit_set_log(e, NULL);
  PROMISE(obit_report(e, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                      OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL) == 2,
          "no log: a report still chooses");
  obit_engine_free(e);
  fclose(log);
  fclose(rotated);
}

/* A join line for a name of n letters 'x', from folder's one template. */
static size_t JoinOfName(obit_engine* e, size_t n, char* out, size_t size) {
  /* The name is built on the heap because n may be far larger than a line buffer; one byte more
     holds the terminator. */
  char* name = malloc(n + 1);
  size_t length;
  if (!name) exit(2);
  memset(name, 'x', n);
  name[n] = '\0';
  length = obit_join(e, out, size, name, OBIT_GENDER_MALE);
  free(name);
  return length;
}

static void JoinLines(void) {
  obit_engine* e = NewQuietEngine(1);
  /* The twin has the same seed and loads the same file, so both engines must pick the same
     template at each step. */
  obit_engine* twin = NewQuietEngine(1);
  char line[OBIT_LINE_SIZE], other[OBIT_LINE_SIZE], small[5];
  size_t length;
  int i, same = 1;
  obit_load(e, "good", NULL);
  obit_load(twin, "good", NULL);
  /* With three templates, two unrelated even draws would agree twelve times running about once in
     531441, so a match here is no accident. */
  for (i = 0; i < 12; ++i) {
    obit_join(e, line, sizeof line, "Ann", OBIT_GENDER_FEMALE);
    obit_join(twin, other, sizeof other, "Ann", OBIT_GENDER_FEMALE);
    if (strcmp(line, other) != 0) same = 0;
  }
  PROMISE(same, "the same seed gives the same draws");
  obit_seed(e, 1);
  length = obit_leave(e, small, sizeof small, "Ann", OBIT_GENDER_FEMALE);
  PROMISE(length == 8 && strcmp(small, "Ann ") == 0,
          "a line cut to fit out: size - 1 characters, the whole length returned");
  PROMISE(obit_leave(e, NULL, 0, "Ann", OBIT_GENDER_FEMALE) == 8,
          "size 0: nothing written, out may be NULL");

  obit_load(e, "long", NULL); /* one join template: "ab $N" */
  /* "ab " is 3 characters, so the name makes 3 + 1019 = 1022 and the newline makes 1023. This is
     the longest line that loses nothing. */
  length = JoinOfName(e, 1019, line, sizeof line);
  PROMISE(length == 1023 && line[1022] == '\n' && line[1021] == 'x',
          "a line of 1022 characters ends in a newline");
  /* Now 3 + 1020 = 1023 characters stand before the newline. The last 'x' gives way to it, so the
     length stays 1023. */
  length = JoinOfName(e, 1020, line, sizeof line);
  PROMISE(length == 1023 && line[1022] == '\n' && strlen(line) == 1023,
          "a line that would be longer is cut at 1022 characters and a newline");
  /* With 3 + 1021 = 1024 the name itself no longer fits and is left out whole, not cut. The line
     ends there, without a newline. */
  length = JoinOfName(e, 1021, line, sizeof line);
  PROMISE(strcmp(line, "ab ") == 0 && length == 3,
          "a name that would take the line past 1023 characters: the line ends before it");
  length = JoinOfName(e, 10000, line, sizeof line);
  PROMISE(strcmp(line, "ab ") == 0, "a name of 10000 bytes is dropped whole");
  obit_engine_free(e);
  obit_engine_free(twin);
}

static void Welcome(void) {
  struct Case {
    const char* folder;
    int seconds;
  };
  /* The seconds expected for each folder; main writes the matching Obits.txt files, so the two
     must be changed together. */
  static const struct Case kCases[] = {{"w1", 1}, {"w0", 2}, {"w5000", 999}, {"wnone", 5}};
  obit_engine* e = NewQuietEngine(1);
  size_t i;
  /* One engine loads all the folders in turn, so a value left over from the previous load would
     show: wnone must give 5 although w5000 has just given 999. */
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    obit_load(e, kCases[i].folder, NULL);
    PROMISE(obit_welcome_seconds(e) == kCases[i].seconds &&
                strcmp(obit_welcome_text(e), "Hello there\n") == 0,
            "welcome seconds: the number, 0 or less as 2, above 999 as 999, none as 5");
  }
  obit_engine_free(e);
}

static void Output(void) {
  obit_engine* e = NewQuietEngine(1);
  FILE* out = tmpfile();
  char line[128];
  long before;
  obit_set_output(e, out);
  obit_load(e, "missing", NULL);
  PROMISE(ftell(out) > 0, "the engine prints on the stream set by obit_set_output");
  /* Marks the end of what the load printed, so that reading from here yields the model table's
     message and not the earlier ones. */
  before = ftell(out);
  PROMISE(obit_load_models("missing/models.dat") == 0, "a missing model file gives 0");
  /* A stream open for both needs a repositioning between writing and reading; this one also goes
     back to the start of the new message. */
  fseek(out, before, SEEK_SET);
  PROMISE(fgets(line, sizeof line, out) &&
              strcmp(line, "Drummel Error: Couldn't open file missing/models.dat\n") == 0,
          "the model table's messages follow obit_set_output");
  obit_set_output(e, NULL);
  /* Returns to the end after the read, so that before is the full length and anything written
     afterwards would move the position. */
  fseek(out, 0, SEEK_END);
  before = ftell(out);
  obit_load(e, "missing", NULL);
  obit_load_models("missing/models.dat");
  PROMISE(ftell(out) == before, "a NULL output stream silences the engine");
  obit_engine_free(e);
  fclose(out);
}

/* These functions take no engine: the table belongs to the library as a whole. The steps therefore
   build on each other, and the later ones expect "knight" from the first load to be still there. */
static void Models(void) {
  PROMISE(obit_load_models("models/knights.dat") == 1, "a model file read gives 1");
  PROMISE(obit_model_gender("knight") == OBIT_GENDER_FEMALE &&
              obit_model_gender("KNIGHT") == OBIT_GENDER_FEMALE,
          "a table model, compared without regard to case");
  /* The file read above says "male:f", yet the answer stays male, which shows that the built-in
     entry wins over the table. */
  PROMISE(obit_model_gender("male") == OBIT_GENDER_MALE &&
              obit_model_gender("Crakhor") == OBIT_GENDER_FEMALE &&
              obit_model_gender("cyborg") == OBIT_GENDER_MALE,
          "the built-in models answer first, whatever the table says");
  PROMISE(obit_model_gender("squire") == OBIT_GENDER_UNKNOWN &&
              obit_model_gender(NULL) == OBIT_GENDER_UNKNOWN,
          "an unknown model, or NULL: OBIT_GENDER_UNKNOWN");
  /* One path names no file and the other names a directory. The lookup after both shows that
     neither failure emptied the table. */
  PROMISE(obit_load_models("missing/models.dat") == 0 && obit_load_models("folder") == 0 &&
              obit_model_gender("knight") == OBIT_GENDER_FEMALE,
          "a model file that cannot be read gives 0 and keeps the table");
  PROMISE(obit_load_models(NULL) == OBIT_MISUSE &&
              obit_model_gender("knight") == OBIT_GENDER_FEMALE,
          "a NULL model path is misuse and keeps the table");
}

/* A handler that tries to reload and free the engine that is loading. */
struct Meddler {
  obit_engine* engine;
  /* refused counts the calls in which all the attempts were turned away; it must end up equal to
     calls. */
  int calls, refused;
};

/* Called in the middle of a load, it tries to reload, load, choose an obituary and free the
   engine. All of these would disturb the load in progress, so the engine must refuse or ignore
   them. */
static void Meddle(const obit_problem* p, void* context) {
  struct Meddler* m = (struct Meddler*)context;
  (void)p;
  ++m->calls;
  if (obit_reload(m->engine) == OBIT_MISUSE && obit_load(m->engine, "good", NULL) == OBIT_MISUSE &&
      Rail(m->engine, "V", "K", OBIT_BODY_NORMAL)[0] == '\0')
    ++m->refused;
  /* Has no result to test. Misuse goes on using the engine afterwards, which works only if this
     call left it alone. */
  obit_engine_free(m->engine);
}

static void Misuse(void) {
  struct Meddler meddler = {NULL, 0, 0};
  /* Starts with a text in it, so that an empty line afterwards proves obit_join wrote the
     terminator even without an engine. */
  char line[8] = "unset";
  PROMISE(obit_load(NULL, "good", NULL) == OBIT_MISUSE && obit_reload(NULL) == OBIT_MISUSE &&
              obit_report(NULL, "V", "K", 1, 1, 1, 1, 1, 1) == OBIT_MISUSE,
          "a NULL engine: OBIT_MISUSE from every function with a code");
  PROMISE(strcmp(Rail(NULL, "V", "K", OBIT_BODY_NORMAL), "") == 0 &&
              obit_join(NULL, line, sizeof line, "Ann", 1) == 0 && line[0] == '\0' &&
              strcmp(obit_welcome_text(NULL), "") == 0 && obit_welcome_seconds(NULL) == 0 &&
              obit_last_selector_line(NULL) == 0,
          "a NULL engine: the harmless answers");
  /* These four return nothing; coming back from them with a NULL engine is the check. */
  obit_set_log(NULL, NULL);
  obit_seed(NULL, 1);
  obit_set_output(NULL, NULL);
  obit_set_problem_handler(NULL, NULL, NULL);

  meddler.engine = NewQuietEngine(1);
  obit_set_problem_handler(meddler.engine, Meddle, &meddler);
  /* The load reports 3 problems, but the handler also hears the uncounted warning about the
     missing settings file, hence more than 3 calls. The result is the same 3 that Loading gets
     from this folder without the meddling. */
  PROMISE(obit_load(meddler.engine, "broken", NULL) == 3 && meddler.calls > 3 &&
              meddler.refused == meddler.calls,
          "calls from inside the handler are refused; the load goes on");
  /* Removed before the next load, which would otherwise call Meddle again for the missing settings
     file. */
  obit_set_problem_handler(meddler.engine, NULL, NULL);
  PROMISE(obit_load(meddler.engine, "good", NULL) == 0,
          "an engine freed from inside its handler stays");
  /* Outside a handler the same call does free the engine. */
  obit_engine_free(meddler.engine);
  PROMISE(strcmp(obit_result_text(OBIT_OUT_OF_MEMORY), "out of memory") == 0 &&
              strcmp(obit_result_text(0), "loaded") == 0 &&
              strcmp(obit_result_text(OBIT_MISUSE), obit_result_text(OBIT_DEFINITIONS_MISSING)) !=
                  0,
          "a text for every result code");
}

static void Version(void) {
  int major = -1, minor = -1, patch = -1;
  /* Compares the linked library, asked at run time, with the headers this program was compiled
     against; a mixed installation would fail here. */
  PROMISE(strcmp(obit_version(), GRINDLE_VERSION_STRING) == 0,
          "the library's version is the headers'");
  /* sscanf stands first because the sum needs the numbers it fills in. A version of 1.4.2, for
     example, must give 10000 + 400 + 2 = 10402. */
  PROMISE(sscanf(obit_version(), "%d.%d.%d", &major, &minor, &patch) == 3 &&
              obit_version_number() == major * 10000 + minor * 100 + patch &&
              obit_version_number() == GRINDLE_VERSION_NUMBER,
          "obit_version_number is major * 10000 + minor * 100 + patch");
}

int main(int argc, char** argv) {
  /* All later paths are relative, so the program must be inside the scratch folder before it
     writes or loads. The argc test comes first, as argv[1] may not exist. */
  if (argc != 2 || chdir(argv[1]) != 0) {
    fprintf(stderr, "usage: promises FOLDER (an empty scratch folder)\n");
    return 2;
  }
  WriteFile(".", "Obits.txt", kGood);
  WriteFile("good", "Obits.txt", kGood);
  WriteFile("reload", "Obits.txt", kGood);
  /* A stray line, an unknown section and a selector with a bad last field: the three errors that
     Loading and Misuse expect. */
  WriteFile("broken", "Obits.txt", "stray\n:Bogus\n: Enemy railgun * * * x\n$V died.\n");
  WriteFile("long", "Obits.txt", ":Connect\nab $N\n");
  WriteFile("w1", "Obits.txt", ":Welcome 1\nHello there\n:End\n");
  WriteFile("w0", "Obits.txt", ":Welcome 0\nHello there\n:End\n");
  WriteFile("w5000", "Obits.txt", ":Welcome 5000\nHello there\n:End\n");
  WriteFile("wnone", "Obits.txt", ":Welcome\nHello there\n:End\n");
  /* "male:f" contradicts a built-in model on purpose, for Models to show which one wins. */
  WriteFile("models", "knights.dat", "# the promises' models\nknight:f\nmale:f\n");
  /* Stays empty: the folder exists, but there is no Obits.txt or models.dat in it. */
  mkdir("missing", 0755);
  mkdir("folder", 0755);
  /* A directory under the name of the definition file, so that the name is found but cannot be
     read as a text. */
  mkdir("folder/Obits.txt", 0755);

  /* The model table outlives the engines, so the order of Output and Models matters: the model
     loads in Output fail, and Models is the first to fill the table. */
  FreshEngine();
  Loading();
  Reloading();
  Obituaries();
  JoinLines();
  Welcome();
  Output();
  Models();
  Misuse();
  Version();
  /* A broken promise has already been printed where it was found, so the status is enough here;
     the count is printed when all of them held. */
  if (broken) return 1;
  printf("promises: all %d held\n", checked);
  return 0;
}
