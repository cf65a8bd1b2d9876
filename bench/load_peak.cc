// Loads one generated definition file from disk, as a server does at its
// start, and reports the most memory the load held at once against the
// file's size. A counting allocator sees every byte the engine asks for;
// /usr/bin/time -v on this program shows the whole process besides.
//
//   load_peak write DIR LINES     write Obits.txt of about LINES lines and a
//                                 Varnook.ini with room for its selectors
//   load_peak load DIR            load them, as a server starts
//   load_peak load DIR baseline   only read Obits.txt in 255-character pieces
// Writing and loading are two runs, so that the peak a run shows is the
// load's alone.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/definitions.h"
#include "obit/obit.h"
#include "text/lines.h"

namespace {

// Live and peak bytes, by the sizes malloc really handed out.
std::size_t gLive = 0;
std::size_t gPeak = 0;

void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  gLive += malloc_usable_size(p);
  if (gLive > gPeak) gPeak = gLive;
  return p;
}

void Release(void* p) {
  if (!p) return;
  gLive -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
    const int lines = std::atoi(argv[3]);
    const std::string prefix = std::string(argv[2]) + "/";
    bench::WriteFile(prefix + "Obits.txt", bench::MakeDefinitions(lines));
    bench::WriteFile(prefix + "Varnook.ini",
                     "MaxSelectors=" + std::to_string(bench::SelectorsFor(lines) + 1) + "\n");
    return 0;
  }
  if (argc < 3 || std::strcmp(argv[1], "load") != 0) {
    std::fprintf(stderr, "usage: load_peak write DIR LINES | load_peak load DIR [baseline]\n");
    return 2;
  }
  const std::string prefix = std::string(argv[2]) + "/";
  const bool baseline = argc > 3 && std::strcmp(argv[3], "baseline") == 0;
  std::size_t fileSize = 0;
  {
    std::string contents;
    text::ReadWholeFile((prefix + "Obits.txt").c_str(), contents);
    fileSize = contents.size();
  }

  std::size_t before = 0;
  {
    bench::QuietStdout quiet;
    bench::StartEngine(prefix, nullptr);
    before = gLive;
    gPeak = gLive;
    if (baseline) {
      std::string contents;
      text::ReadWholeFile((prefix + "Obits.txt").c_str(), contents);
      text::LineReader reader(contents);
      std::string_view line;
      while (reader.Next(line)) {
      }
    } else {
      obit::LoadObitFile();
    }
  }
  const std::size_t peak = gPeak - before;
  const std::size_t kept = gLive - before;
  std::printf("%s: file %zu bytes, selectors %zu, problems %d\n", baseline ? "read only" : "load",
              fileSize, obit::State().Selectors.size(), obit::State().ErrorCount);
  std::printf("peak %zu bytes = %.2f x file; held after it %zu bytes = %.2f x file\n", peak,
              static_cast<double>(peak) / static_cast<double>(fileSize), kept,
              static_cast<double>(kept) / static_cast<double>(fileSize));
  return 0;
}
