// SPDX-License-Identifier: MIT
// Loads an arbitrary settings file and definition file, then renders every
// stored obituary template and every join and leave template, and chooses
// obituaries for a spread of deaths.
//
// Input: the settings file, a NUL byte, the definition file (which may hold
// further NUL bytes). Without a NUL byte the whole input is the definition
// file and there is no settings file, as when a user has none. Both go to
// the engine as texts, the way an engine loads texts in memory.
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "obit/loader.h"
#include "obit/obit.h"

using namespace grindle;

namespace {

// Enough to cover every template of a small file; a file that copies one
// Substitution under thousands of selectors would otherwise make one input
// take seconds.
constexpr int kMaxRenders = 2000;

constexpr int kCodes[] = {0, 1, 2, 3, 4, -1, INT_MAX};
constexpr int kWeapons[] = {0, 2, 13, 19, 20, 21, 22, 51, 58, 59, 80, -7};

int Code(int i) { return kCodes[i % (sizeof kCodes / sizeof kCodes[0])]; }

// What the settings allow is never exceeded, whatever the files held.
void CheckTables() {
  const obit::ObitState& st = obit::State();
  FUZZ_CHECK(st.MaxConnectMessages >= 5 && st.MaxObitMessages >= 10);
  FUZZ_CHECK(st.MaxSelectors >= 500 && st.MaxSubstitutions >= 5);
  FUZZ_CHECK(st.Selectors.size() <= static_cast<std::size_t>(st.MaxSelectors) - 1);
  for (const obit::Selector& s : st.Selectors) FUZZ_CHECK(s.MessageCount() <= st.MaxObitMessages);
  for (const obit::Substitution* s = st.SubstitutionList; s; s = s->Next)
    FUZZ_CHECK(s->EntryCount() <= st.MaxObitMessages);
  FUZZ_CHECK(st.ConnectCount == static_cast<int>(st.ConnectMessages.size()));
  FUZZ_CHECK(st.DisconnectCount == static_cast<int>(st.DisconnectMessages.size()));
  FUZZ_CHECK(st.ConnectCount <= st.MaxConnectMessages);
  FUZZ_CHECK(st.DisconnectCount <= st.MaxConnectMessages);
  FUZZ_CHECK(st.WelcomeText.size() <= 1023);
  FUZZ_CHECK(st.WelcomeSeconds >= 1 && st.WelcomeSeconds <= 999);
  FUZZ_CHECK(st.ErrorCount >= 0);
}

// Every stored template is also a C text of just its characters, as the
// engine's text store keeps it.
void CheckTexts() {
  const obit::ObitState& st = obit::State();
  const auto check = [](std::string_view t) {
    FUZZ_CHECK(t.data()[t.size()] == '\0' && std::strlen(t.data()) == t.size());
  };
  for (const obit::Selector& s : st.Selectors)
    for (std::string_view message : s.Messages) check(message);
  for (const obit::Substitution* s = st.SubstitutionList; s; s = s->Next)
    for (std::string_view entry : s->Entries) check(entry);
  for (std::string_view t : st.ConnectMessages) check(t);
  for (std::string_view t : st.DisconnectMessages) check(t);
}

void RenderTemplates() {
  const obit::ObitState& st = obit::State();
  int renders = 0;
  for (const obit::Selector& s : st.Selectors) {
    for (std::string_view message : s.Messages) {
      if (renders++ >= kMaxRenders) return;
      const char* text =
          obit::RenderObituary("Victim", "Killer", message, Code(renders), Code(renders + 1),
                               Code(renders + 2), Code(renders + 3));
      fuzz::TerminatedLength(text, obit::kObitBufferSize);
    }
  }
}

void ChooseForDeaths() {
  int i = 0;
  for (int killerType = 0; killerType <= 5; ++killerType) {
    for (int weapon : kWeapons) {
      ++i;
      const char* text = obit::ChooseObituary("Victim", "Killer", killerType, Code(i), Code(i + 2),
                                              weapon, Code(i + 4), Code(i + 5));
      FUZZ_CHECK(text != nullptr);
    }
  }
  obit::ReportObituary("Victim", "Killer", 3, 1, 2, 13, 2, 3);
}

void RenderJoinTemplates() {
  const obit::ObitState& st = obit::State();
  for (const auto* table : {&st.ConnectMessages, &st.DisconnectMessages}) {
    int gender = 0;
    for (std::string_view message : *table) {
      obit::JoinBuffer templateBuffer{};
      obit::JoinBuffer output{};
      const std::size_t n = std::min(message.size(), templateBuffer.size() - 1);
      std::memcpy(templateBuffer.data(), message.data(), n);
      obit::RenderJoinMessage(templateBuffer, output, "Player", gender++ % 4);
      fuzz::TerminatedLength(output.data(), output.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  fuzz::ResetEngine();
  const fuzz::ExactCopy settings(nul == std::string_view::npos ? "" : input.substr(0, nul));
  const fuzz::ExactCopy definitions(nul == std::string_view::npos ? input : input.substr(nul + 1));

  std::optional<std::string_view> settingsText;  // none: there is no Varnook.ini
  if (nul != std::string_view::npos) settingsText = settings.View();
  // Memory never runs out here, and a text is always there to read.
  FUZZ_CHECK(obit::LoadTextsStatus(obit::State(), settingsText, definitions.View()) >= 0);
  CheckTables();
  CheckTexts();
  RenderTemplates();
  ChooseForDeaths();
  RenderJoinTemplates();
  return 0;
}
