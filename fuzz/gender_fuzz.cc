// SPDX-License-Identifier: MIT
// Reads arbitrary model data files and looks models up in the result.
//
// Input: the data file's contents, then optionally a NUL byte and a model
// name to look up (which may hold '/' for the skin cut).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "gender/model.h"

using namespace grindle;

namespace {

constexpr const char* kBuiltIn[] = {"male", "FEMALE", "Cyborg", "crakhor", "", "knight"};

void CheckCode(int code, bool known) { FUZZ_CHECK(code >= (known ? 1 : 0) && code <= 4); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const fuzz::ExactCopy contents(input.substr(0, nul));
  const fuzz::ExactCopy lookup(nul == std::string_view::npos ? std::string_view()
                                                             : input.substr(nul + 1));

  gender::ParseModelTable("Fenwirt.dat", contents.View());

  // Every stored model is found again, under its own gender or a built-in one.
  std::size_t lines = 1;
  for (char c : contents.View()) lines += c == '\n';
  FUZZ_CHECK(gender::ModelTable().size() <= lines + contents.View().size() / 255);
  for (const gender::ModelEntry& e : gender::ModelTable()) {
    CheckCode(e.GenderCode, true);
    CheckCode(gender::GenderOfModel(e.ModelName), true);
    FUZZ_CHECK(e.ModelName.find(':') == std::string::npos);
  }
  for (const char* name : kBuiltIn) CheckCode(gender::GenderOfModel(name), false);
  CheckCode(gender::GenderOfModel(lookup.View()), false);

  std::string model(lookup.View());
  gender::CutAtLastSlash(model);
  FUZZ_CHECK(model == lookup.View().substr(0, lookup.View().rfind('/')));
  CheckCode(gender::GenderOfModel(model), false);

  const int letter = gender::GenderOfLetter(lookup.View());
  FUZZ_CHECK(letter == 1 || letter == 2);
  for (int code = -1; code <= 5; ++code)
    FUZZ_CHECK(gender::BoyWord(code) != nullptr && gender::ManWord(code) != nullptr);
  return 0;
}
