/* SPDX-License-Identifier: MIT */
/* Two game modules in one game, both opened with RTLD_GLOBAL, as a game
 * does that lets a mod's module see its base module's names:
 *   two_modules MODULE_A MODULE_B FOLDER MODELS_A MODELS_B
 * Each module holds its own copy of the engine, so each keeps its own
 * model table: each loads one file, then both are asked about "knight". */
#include <dlfcn.h>
#include <stdio.h>

typedef int (*StartFunction)(const char*, unsigned);
typedef int (*LoadModelsFunction)(const char*);
typedef int (*GenderFunction)(const char*);
typedef void (*StopFunction)(void);

struct Module {
  void* handle;
  StartFunction start;
  LoadModelsFunction load_models;
  GenderFunction gender;
  StopFunction stop;
};

static int Open(const char* path, struct Module* m) {
  m->handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
  if (!m->handle) {
    fprintf(stderr, "two_modules: %s\n", dlerror());
    return 0;
  }
  /* dlsym hands back an object pointer; POSIX guarantees the copy works. */
  *(void**)&m->start = dlsym(m->handle, "game_module_start");
  *(void**)&m->load_models = dlsym(m->handle, "game_module_load_models");
  *(void**)&m->gender = dlsym(m->handle, "game_module_model_gender");
  *(void**)&m->stop = dlsym(m->handle, "game_module_stop");
  if (!m->start || !m->load_models || !m->gender || !m->stop) {
    fprintf(stderr, "two_modules: %s is no game module\n", path);
    return 0;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: two_modules MODULE_A MODULE_B FOLDER MODELS_A MODELS_B\n");
    return 2;
  }
  struct Module a, b;
  if (!Open(argv[1], &a) || !Open(argv[2], &b)) return 1;
  printf("a loaded: %d problems\n", a.start(argv[3], 7));
  printf("b loaded: %d problems\n", b.start(argv[3], 7));
  printf("a models: %d\n", a.load_models(argv[4]));
  printf("b models: %d\n", b.load_models(argv[5]));
  printf("a knight: %d\n", a.gender("knight"));
  printf("b knight: %d\n", b.gender("knight"));
  a.stop();
  b.stop();
  dlclose(b.handle);
  dlclose(a.handle);
  return 0;
}
