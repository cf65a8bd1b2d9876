// SPDX-License-Identifier: MIT
// Applies arbitrary settings files, handed to the engine as texts.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "obit/loader.h"
#include "obit/obit.h"

using namespace grindle;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetEngine();
  const fuzz::ExactCopy contents(std::string_view(reinterpret_cast<const char*>(data), size));
  obit::ResetObitState(obit::State());
  obit::LoadObitSettingsText(obit::State(), contents.View());

  // Whatever the file says, no setting ends below its minimum, the tables
  // start empty and nothing counts as a load problem.
  const obit::ObitState& st = obit::State();
  FUZZ_CHECK(st.MaxConnectMessages >= 5);
  FUZZ_CHECK(st.MaxObitMessages >= 10);
  FUZZ_CHECK(st.MaxSelectors >= 500);
  FUZZ_CHECK(st.MaxSubstitutions >= 5);
  FUZZ_CHECK(st.ConnectCount == -1 && st.DisconnectCount == -1);
  FUZZ_CHECK(st.Selectors.empty() && st.SubstitutionList == nullptr);
  FUZZ_CHECK(st.ErrorCount == 0);
  FUZZ_CHECK(st.LogFile == fuzz::LogSink() && st.DataDirPrefix == fuzz::kNoFolder);
  return 0;
}
