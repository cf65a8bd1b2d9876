// SPDX-License-Identifier: MIT
// The work that scripts/run-bench.sh counts instructions of under callgrind,
// where times on a shared machine move by 10-50% and instruction counts
// repeat exactly:
//   count_work files DIR          writes the 10 MB load's Obits.txt and
//                                 Varnook.ini into DIR
//   count_work WHAT N             renders N times, after the same set-up as
//                                 N = 0 (WHAT: obituary, obituary-snprintf,
//                                 join, join-snprintf)
// The instructions of one rendering are those of a run with N renderings
// less those of one with none, over N.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/definitions.h"
#include "bench/renderings.h"

using namespace grindle;

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::exit(1);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

int Files(const std::string& dir) {
  WriteText(dir + "/Obits.txt", bench::MakeDefinitions(bench::kProcessLines));
  WriteText(dir + "/Varnook.ini", bench::ProcessSettings());
  return 0;
}

// volatile: every rendering's result is read, so none is left out.
volatile char sink;

enum Work { kObituary, kObituarySnprintf, kJoin, kJoinSnprintf, kNoWork };

Work WorkNamed(std::string_view what) {
  if (what == "obituary") return kObituary;
  if (what == "obituary-snprintf") return kObituarySnprintf;
  if (what == "join") return kJoin;
  if (what == "join-snprintf") return kJoinSnprintf;
  return kNoWork;
}

// The set-up is the same for every count, so that only the loop differs.
int Render(Work work, long count) {
  bench::LoadSmallEngine();
  const bench::ObituaryPieces obituaryPieces;
  const bench::JoinPieces joinPieces;
  std::array<char, obit::kObitBufferSize> line{};
  std::array<char, obit::kJoinBufferSize> joinLine{};
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  for (long i = 0; i < count; ++i) {
    switch (work) {
      case kObituary:
        sink = bench::Render(bench::kObituary)[0];
        break;
      case kObituarySnprintf:
        obituaryPieces.Format(line);
        sink = line[0];
        break;
      case kJoin:
        bench::RenderJoin(templateBuffer, output);
        sink = output[0];
        break;
      case kJoinSnprintf:
        joinPieces.Format(joinLine);
        sink = joinLine[0];
        break;
      case kNoWork:
        return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view what = argv[1];
  if (what == "files") return Files(argv[2]);
  const Work work = WorkNamed(what);
  return work == kNoWork ? 2 : Render(work, std::atol(argv[2]));
}
