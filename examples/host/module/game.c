/* SPDX-License-Identifier: MIT */
/* A game that loads its game module at run time, as game servers do:
 *   game MODULE FOLDER
 * prints what the module's engine loaded and one obituary. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef int (*StartFunction)(const char*, unsigned);
typedef const char* (*ObituaryFunction)(const char*, const char*);
typedef void (*StopFunction)(void);

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: game MODULE FOLDER\n");
    return 2;
  }
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "game: %s\n", dlerror());
    return 1;
  }
  /* dlsym hands back an object pointer; POSIX guarantees the copy works. */
  StartFunction start;
  ObituaryFunction obituary;
  StopFunction stop;
  *(void**)&start = dlsym(module, "game_module_start");
  *(void**)&obituary = dlsym(module, "game_module_obituary");
  *(void**)&stop = dlsym(module, "game_module_stop");
  if (!start || !obituary || !stop) {
    fprintf(stderr, "game: %s is no game module\n", argv[1]);
    dlclose(module);
    return 1;
  }
  printf("loaded: %d problems\n", start(argv[2], 7));
  const char* line = obituary("Ann", "Bob");
  size_t length = strlen(line);
  if (length > 0 && line[length - 1] == '\n') --length;
  printf("obituary: %.*s\n", (int)length, line);
  stop();
  dlclose(module);
  return 0;
}
