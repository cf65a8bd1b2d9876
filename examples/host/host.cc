// SPDX-License-Identifier: MIT
// A game server's side of the obituary engine, in C++: load a folder,
// announce a few deaths, joins and leaves, then reload the files as a server
// does when its operator edits them. It makes the same calls, in the same
// order, as host.c, so with the same seed both print the same lines.
//
//   host_cpp data [seed]
//
// The engine's problems come through ShowProblem; its banner and summary go
// to stderr, the log to obituaries.log.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "gender/model.h"
#include "obit/obit.h"
#include "text/codes.h"

namespace {

// Every name of the engine is inside namespace grindle; short aliases keep
// the server's own code readable.
namespace obit = grindle::obit;
namespace gender = grindle::gender;
namespace killer = grindle::text::killer;
namespace gen = grindle::text::gender;
namespace weapon = grindle::text::weapon;
namespace power = grindle::text::power;
namespace body = grindle::text::body;

struct Death {
  const char* victim;
  const char* killer;
  int killerType, killerGender, victimGender, weapon, power, bodyState;
};

constexpr Death kDeaths[] = {
    {"Ann", "Bob", killer::kEnemy, gen::kMale, gen::kFemale, weapon::kRailgun, power::kNormal,
     body::kNormal},
    {"Bob", "Ann", killer::kEnemy, gen::kFemale, gen::kMale, weapon::kRocketLauncher, power::kQuad,
     body::kMegagib},
    {"Cid", "Cid", killer::kSelf, gen::kNeuter, gen::kNeuter, weapon::kGrenadeSplash,
     power::kNormal, body::kGib},
    {"Ann", "", killer::kEnvironment, gen::kMale, gen::kFemale, weapon::kLava, power::kNormal,
     body::kNormal},
};

void ShowProblem(const obit::Problem& problem, void* context) {
  ++*static_cast<int*>(context);
  std::printf("%s %.*s:%d: %.*s\n", problem.IsWarning ? "warning" : "problem",
              static_cast<int>(problem.File.size()), problem.File.data(), problem.Line,
              static_cast<int>(problem.Message.size()), problem.Message.data());
}

// Prints a line under a label, without the newline that some lines end in.
void PrintLine(const char* label, std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::printf("%s: %.*s\n", label, static_cast<int>(line.size()), line.data());
}

// Prints a text of several lines, each ending in a newline.
void PrintLines(std::string_view text) {
  std::printf("%.*s%s", static_cast<int>(text.size()), text.data(),
              !text.empty() && text.back() == '\n' ? "" : "\n");
}

void PrintStatus(const char* what, int status) {
  if (status == obit::load::kDefinitionsMissing)
    std::printf("%s: no definition file\n", what);
  else
    std::printf("%s: %d problems\n", what, status);
}

// A join or leave line, as the engine renders it into a buffer of ours.
std::string JoinLine(obit::Engine& engine, bool joining, std::string_view name, int gender) {
  obit::JoinBuffer line{};
  if (joining)
    engine.Join(line, name, gender);
  else
    engine.Leave(line, name, gender);
  return line.data();
}

void Announce(obit::Engine& engine) {
  for (const Death& d : kDeaths)
    PrintLine("obituary", engine.Choose(d.victim, d.killer, d.killerType, d.killerGender,
                                        d.victimGender, d.weapon, d.power, d.bodyState));
  PrintLine("join", JoinLine(engine, true, "Ann", gender::GenderOfModel("crakhor")));
  PrintLine("join", JoinLine(engine, true, "Bob", gender::GenderOfModel("male")));
  PrintLine("leave", JoinLine(engine, false, "Ann", gender::GenderOfModel("crakhor")));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "data";
  int problems = 0;
  std::FILE* log = std::fopen("obituaries.log", "w");
  if (!log) {
    std::perror("obituaries.log");
    return 1;
  }
  obit::Engine engine;
  engine.SetOutput(stderr);
  engine.SetProblemHandler(ShowProblem, &problems);
  engine.Seed(static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10)
                                                 : std::time(nullptr)));

  PrintStatus("loaded", engine.Load(folder, log));
  std::printf("welcome for %d seconds: ", engine.WelcomeSeconds());
  PrintLines(engine.WelcomeText());
  Announce(engine);
  engine.Report("Ann", "Bob", killer::kEnemy, gen::kMale, gen::kFemale, weapon::kRailgun,
                power::kNormal, body::kNormal);

  PrintStatus("reloaded", engine.Reload());
  Announce(engine);
  std::printf("%d problems reported to the handler\n", problems);
  std::fclose(log);
  return 0;
}
