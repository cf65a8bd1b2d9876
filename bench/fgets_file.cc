// SPDX-License-Identifier: MIT
// The floor of loading a definition file: a whole process that reads the
// file line by line with fgets into a buffer of the engine's line length,
// and does nothing else with it.
#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(argv[1], "rb"));
  if (!file) return 1;
  char line[256];
  long lines = 0;
  while (std::fgets(line, sizeof line, file.get())) ++lines;
  return lines > 0 ? 0 : 1;
}
