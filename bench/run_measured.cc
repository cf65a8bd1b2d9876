// SPDX-License-Identifier: MIT
// Runs a program in a folder and prints the processor time it took (user and
// system, microseconds) and its peak resident memory (kilobytes):
//   run_measured FOLDER PROGRAM [ARGUMENTS...]
// Processor time, not wall-clock time: on a shared machine a whole process
// waits for a core a varying part of its run, and that part would swamp the
// difference being measured.
// A benchmark process cannot measure a child's peak itself: a process
// started straight from it counts the benchmark's own memory as its first
// peak. Started from this small program, it counts only its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace {

long long Micros(const timeval& t) {
  return static_cast<long long>(t.tv_sec) * 1000000 + static_cast<long long>(t.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || chdir(argv[1]) != 0) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawn(&child, argv[2], &actions, nullptr, argv + 2, environ) != 0) return 2;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 2;
  posix_spawn_file_actions_destroy(&actions);
  std::printf("%lld %ld\n", Micros(usage.ru_utime) + Micros(usage.ru_stime), usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
