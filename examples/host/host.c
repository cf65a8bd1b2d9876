/* A game server's side of the obituary engine, in C: load a folder, announce
 * a few deaths, joins and leaves, then reload the files as a server does when
 * its operator edits them. Build it against an installed grindle:
 *
 *   gcc -std=c99 host.c $(pkg-config --cflags --libs grindle) -o host_c
 *   ./host_c data [seed]
 *
 * The engine's problems come through ShowProblem; its banner and summary go
 * to stderr, the log to obituaries.log. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "obit/obit_c.h"

struct Death {
  const char* victim;
  const char* killer;
  int killerType, killerGender, victimGender, weapon, power, bodyState;
};

static const struct Death kDeaths[] = {
    {"Ann", "Bob", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_FEMALE, OBIT_WEAPON_RAILGUN,
     OBIT_POWER_NORMAL, OBIT_BODY_NORMAL},
    {"Bob", "Ann", OBIT_KILLER_ENEMY, OBIT_GENDER_FEMALE, OBIT_GENDER_MALE,
     OBIT_WEAPON_ROCKET_LAUNCHER, OBIT_POWER_QUAD, OBIT_BODY_MEGAGIB},
    {"Cid", "Cid", OBIT_KILLER_SELF, OBIT_GENDER_NEUTER, OBIT_GENDER_NEUTER,
     OBIT_WEAPON_GRENADE_SPLASH, OBIT_POWER_NORMAL, OBIT_BODY_GIB},
    {"Ann", "", OBIT_KILLER_ENVIRONMENT, OBIT_GENDER_MALE, OBIT_GENDER_FEMALE, OBIT_WEAPON_LAVA,
     OBIT_POWER_NORMAL, OBIT_BODY_NORMAL},
};

static void ShowProblem(const obit_problem* problem, void* context) {
  ++*(int*)context;
  printf("%s %s:%d: %s\n", problem->is_warning ? "warning" : "problem", problem->file,
         problem->line, problem->message);
}

/* Prints a line under a label, without the newline that some lines end in. */
static void PrintLine(const char* label, const char* line) {
  size_t length = strlen(line);
  if (length > 0 && line[length - 1] == '\n') --length;
  printf("%s: %.*s\n", label, (int)length, line);
}

/* Prints a text of several lines, each ending in a newline. */
static void PrintLines(const char* text) {
  size_t length = strlen(text);
  printf("%s%s", text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
}

static void PrintStatus(const char* what, int status) {
  if (status == OBIT_DEFINITIONS_MISSING)
    printf("%s: no definition file\n", what);
  else
    printf("%s: %d problems\n", what, status);
}

static void Announce(void) {
  char line[OBIT_LINE_SIZE];
  size_t i;
  for (i = 0; i < sizeof kDeaths / sizeof kDeaths[0]; ++i) {
    const struct Death* d = &kDeaths[i];
    PrintLine("obituary", obit_choose(d->victim, d->killer, d->killerType, d->killerGender,
                                      d->victimGender, d->weapon, d->power, d->bodyState));
  }
  obit_join(line, sizeof line, "Ann", obit_model_gender("crakhor"));
  PrintLine("join", line);
  obit_join(line, sizeof line, "Bob", obit_model_gender("male"));
  PrintLine("join", line);
  obit_leave(line, sizeof line, "Ann", obit_model_gender("crakhor"));
  PrintLine("leave", line);
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : "data";
  int problems = 0;
  FILE* log = fopen("obituaries.log", "w");
  if (!log) {
    perror("obituaries.log");
    return 1;
  }
  obit_set_output(stderr);
  obit_set_problem_handler(ShowProblem, &problems);
  obit_seed(argc > 2 ? (unsigned)strtoul(argv[2], NULL, 10) : (unsigned)time(NULL));

  PrintStatus("loaded", obit_load(folder, log));
  printf("welcome for %d seconds: ", obit_welcome_seconds());
  PrintLines(obit_welcome_text());
  Announce();
  obit_report("Ann", "Bob", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_FEMALE,
              OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);

  PrintStatus("reloaded", obit_reload());
  Announce();
  printf("%d problems reported to the handler\n", problems);
  fclose(log);
  return 0;
}
