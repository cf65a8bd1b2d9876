// SPDX-License-Identifier: MIT
// Runs the program's work on arbitrary arguments: each read as grindle
// reads its command line, then, when none is rejected, the whole report for
// the selection they make, written to a log that swallows it.
//
// Input: the arguments, separated by NUL bytes (at most 64 are used). The
// engine loads a small settings file and definition file, given as texts,
// as grindle loads Varnook.ini and Obits.txt; nothing is read from or
// written to disk, and the folder a run starts in stays as it is (so a
// corpus may be named by a relative path). The program draws `repeats`
// samples for every selected situation: inputs that ask for more than a few
// skip the death sections ("none" is appended), and inputs that ask for
// more than a thousand are not run at all, as they would only measure
// patience.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "fuzz/fuzz_util.h"
#include "obit/loader.h"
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

constexpr std::string_view kSettings = "MaxObitMessages=12\n";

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

// Reads the arguments into the selection as grindle does; false when one
// is rejected, which makes grindle print its usage and write no report.
bool ReadArguments(const std::vector<std::string>& args, bool& none) {
  driver::Selection() = driver::TestSelection{};
  bool accepted = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string error;
    if (driver::ReadSelectionArgument(args[i], driver::Selection(), none, error)) continue;
    FUZZ_CHECK(!error.empty());  // grindle prints it
    accepted = false;
  }
  return accepted;
}

// What the selection must hold after a report, whatever the arguments were.
void CheckSelection() {
  const driver::TestSelection& sel = driver::Selection();
  FUZZ_CHECK(sel.killerType >= 1 && sel.killerType <= 4);
  FUZZ_CHECK(sel.killerGender >= 1 && sel.killerGender <= 4);
  FUZZ_CHECK(sel.victimGender >= 1 && sel.victimGender <= 4);
  FUZZ_CHECK(sel.power >= 1 && sel.power <= 3);
  FUZZ_CHECK(sel.bodyState >= 1 && sel.bodyState <= 4);
  FUZZ_CHECK(sel.weapon != 0);
  FUZZ_CHECK(driver::SeenTexts().Ends.empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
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

  bool none = false;
  if (!ReadArguments(args, none)) {
    driver::PrintUsage();
    return 0;
  }
  fuzz::ResetEngine();
  FUZZ_CHECK(obit::LoadTextsStatus(obit::State(), kSettings, kDefinitions) == 0);
  driver::ReportJoinMessages();
  driver::ReportLeaveMessages();
  if (!none) driver::RunDeathSections();
  CheckSelection();
  return 0;
}
