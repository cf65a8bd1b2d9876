// SPDX-License-Identifier: MIT
// Engines in different threads share nothing: each thread's obituaries are
// the ones its engine gives alone. Built also with ThreadSanitizer
// (scripts/run-tests.sh), which reports any memory two engines touch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "obit/obit_c.h"

namespace grindle::obit {
namespace {

struct EngineRun {
  int status = 0;
  std::vector<std::string> lines;
};

// Loads folder into a new engine and takes a run of obituaries, joins and
// leaves from it, as a server thread would.
EngineRun RunEngine(const char* folder, unsigned seed) {
  EngineRun run;
  obit_engine* e = obit_engine_new();
  if (!e) return run;
  std::FILE* log = std::tmpfile();
  obit_set_output(e, nullptr);
  obit_seed(e, seed);
  run.status = obit_load(e, folder, log);
  char line[OBIT_LINE_SIZE];
  for (int i = 0; i < 300; ++i) {
    run.lines.push_back(obit_choose(e, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                                    OBIT_GENDER_FEMALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                                    OBIT_BODY_NORMAL));
    obit_join(e, line, sizeof line, "Ann", OBIT_GENDER_FEMALE);
    run.lines.push_back(line);
    if (i % 100 == 0) run.status += obit_reload(e);  // a reload in each thread, too
  }
  obit_engine_free(e);
  if (log) std::fclose(log);
  return run;
}

TEST(EngineThreadsTest, TwoEnginesInTwoThreadsGiveEachItsOwnObituaries) {
  struct Side {
    const char* folder;
    unsigned seed;
  };
  constexpr Side kSides[] = {{"testdata/c_api/many", 7}, {"testdata/c_api/clean", 7}};
  EngineRun alone[2];
  for (int i = 0; i < 2; ++i) alone[i] = RunEngine(kSides[i].folder, kSides[i].seed);
  ASSERT_EQ(0, alone[0].status);
  ASSERT_EQ(0, alone[1].status);
  ASSERT_NE(alone[0].lines, alone[1].lines);

  EngineRun together[2];
  std::thread first([&] { together[0] = RunEngine(kSides[0].folder, kSides[0].seed); });
  std::thread second([&] { together[1] = RunEngine(kSides[1].folder, kSides[1].seed); });
  first.join();
  second.join();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kSides[i].folder);
    EXPECT_EQ(alone[i].status, together[i].status);
    EXPECT_EQ(alone[i].lines, together[i].lines);
  }
}

}  // namespace
}  // namespace grindle::obit
