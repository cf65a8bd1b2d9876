/* SPDX-License-Identifier: MIT */
/* The game module: its own engine, loaded from the folder the game names,
 * and the obituary of one death. The engine's static libraries are linked
 * into this shared object; the game itself knows nothing of them. */
#include <stdio.h>

#include "obit/obit_c.h"

static obit_engine* engine;

/* The number of problems in the folder's files, or a negative code. */
int game_module_start(const char* folder, unsigned seed) {
  engine = obit_engine_new();
  if (!engine) return OBIT_OUT_OF_MEMORY;
  obit_set_output(engine, stderr);
  obit_seed(engine, seed);
  return obit_load(engine, folder, NULL);
}

const char* game_module_obituary(const char* victim, const char* killer) {
  return obit_choose(engine, victim, killer, OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                     OBIT_GENDER_FEMALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                     OBIT_BODY_NORMAL);
}

void game_module_stop(void) {
  obit_engine_free(engine);
  engine = NULL;
}

/* The model table of this module's copy of the engine: a game that loads
 * two modules asks each about its own. */
int game_module_load_models(const char* path) { return obit_load_models(path); }

int game_module_model_gender(const char* model) { return obit_model_gender(model); }
