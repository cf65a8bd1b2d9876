// SPDX-License-Identifier: MIT
// Runs the whole program on arbitrary arguments.
//
// Input: the arguments, separated by NUL bytes (at most 64 are used). The run
// happens in this process's scratch folder, which holds a small settings file
// and definition file; the report, Quorblat.txt, is a link to /dev/null, so a
// run costs no disk. The program draws `repeats` samples for every selected
// situation: inputs that ask for more than a few skip the death sections
// ("none" is appended), and inputs that ask for more than a thousand are not
// run at all, as they would only measure patience.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "fuzz/fuzz_util.h"
#include "obit/obit.h"
#include "text/match.h"

using namespace grindle;

namespace {

constexpr std::size_t kMaxArguments = 64;
constexpr int kMaxRepeatsWithDeaths = 2;
constexpr int kMaxRepeats = 1000;

// A little of everything the report shows: substitutions, every kind of
// specifier, highlight markup, and deaths that no selector covers.
constexpr std::string_view kDefinitions =
    ":Substitutions\n"
    "[gun]\n"
    "rocket\n"
    "<b>rail</b>\n"
    ":Connect\n"
    "$N entered the game\n"
    "<b>$N</b> brought $HIS %gun% to $HIMSELF\n"
    ":Disconnect\n"
    "$SHE left, $HERSELF\n"
    ": e * * * * *\n"
    "$Q$K fragged $V with %gun%, $G\n"
    "$V met $HISK $SHEK\n"
    ": s * * f * g\n"
    "$V blew $HERSELFV up\n"
    ": w lava * * * *\n"
    "$V swam in lava\n";

// The repeats value the program will use: the last argument that it reads
// as "repeats=NUMBER" decides.
int EffectiveRepeats(const std::vector<std::string>& args) {
  int repeats = 3;
  for (const std::string& a : args) {
    const std::string_view arg(a);
    if (!arg.starts_with("repeats=")) continue;
    int value = 0;
    if (text::ReadInteger(arg.substr(8), value)) repeats = value;
  }
  return repeats;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  fuzz::WriteScratchFile("Obits.txt", kDefinitions);
  fuzz::WriteScratchFile("Varnook.ini", "MaxObitMessages=12\n");
  const std::string report = fuzz::ScratchDir() + "Quorblat.txt";
  FUZZ_CHECK(symlink("/dev/null", report.c_str()) == 0);
  fuzz::ScratchFiles().push_back(report);
  FUZZ_CHECK(chdir(fuzz::ScratchDir().c_str()) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts =
      fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> args(1, "grindle");
  for (std::string_view p : parts) {
    if (args.size() > kMaxArguments) break;
    args.emplace_back(p);
  }
  const int repeats = EffectiveRepeats(args);
  if (repeats > kMaxRepeats) return 0;
  if (repeats > kMaxRepeatsWithDeaths) args.emplace_back("none");

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = driver::RunTests(static_cast<int>(args.size()), argv.data());

  FUZZ_CHECK(status == driver::kExitRun || status == driver::kExitUsage);
  FUZZ_CHECK(obit::State().LogFile == nullptr);  // closed after a run, never opened otherwise
  const driver::TestSelection& sel = driver::Selection();
  if (status == driver::kExitRun) {
    FUZZ_CHECK(sel.killerType >= 1 && sel.killerType <= 4);
    FUZZ_CHECK(sel.killerGender >= 1 && sel.killerGender <= 4);
    FUZZ_CHECK(sel.victimGender >= 1 && sel.victimGender <= 4);
    FUZZ_CHECK(sel.power >= 1 && sel.power <= 3);
    FUZZ_CHECK(sel.bodyState >= 1 && sel.bodyState <= 4);
    FUZZ_CHECK(sel.weapon != 0);
    FUZZ_CHECK(driver::SeenTexts().empty());
  }
  return 0;
}
