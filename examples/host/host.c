/* SPDX-License-Identifier: MIT */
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

static void Announce(obit_engine* engine) {
  char line[OBIT_LINE_SIZE];
  size_t i;
  for (i = 0; i < sizeof kDeaths / sizeof kDeaths[0]; ++i) {
    const struct Death* d = &kDeaths[i];
    PrintLine("obituary", obit_choose(engine, d->victim, d->killer, d->killerType,
                                      d->killerGender, d->victimGender, d->weapon, d->power,
                                      d->bodyState));
  }
  obit_join(engine, line, sizeof line, "Ann", obit_model_gender("crakhor"));
  PrintLine("join", line);
  obit_join(engine, line, sizeof line, "Bob", obit_model_gender("male"));
  PrintLine("join", line);
  obit_leave(engine, line, sizeof line, "Ann", obit_model_gender("crakhor"));
  PrintLine("leave", line);
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : "data";
  int problems = 0;
  FILE* log = fopen("obituaries.log", "w");
  obit_engine* engine = obit_engine_new();
  if (!log || !engine) {
    perror("obituaries.log");
    return 1;
  }
  obit_set_output(engine, stderr);
  obit_set_problem_handler(engine, ShowProblem, &problems);
  obit_seed(engine, argc > 2 ? (unsigned)strtoul(argv[2], NULL, 10) : (unsigned)time(NULL));

  PrintStatus("loaded", obit_load(engine, folder, log));
  printf("welcome for %d seconds: ", obit_welcome_seconds(engine));
  PrintLines(obit_welcome_text(engine));
  Announce(engine);
  obit_report(engine, "Ann", "Bob", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_FEMALE,
              OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);

  PrintStatus("reloaded", obit_reload(engine));
  Announce(engine);
  printf("%d problems reported to the handler\n", problems);
  obit_engine_free(engine);
  fclose(log);
  return 0;
}
