// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "obit/loader.h"
#include "obit/obit.h"

namespace grindle::obit {
namespace {

// The folder as the engine wants it: a prefix put in front of each file
// name as it is, so a folder without its closing slash gets one.
std::string FolderPrefix(std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  return prefix;
}

// Renders a join or leave line into out, cut to fit; the length is that of
// the whole line.
std::size_t RenderLine(const ObitState& st, const std::vector<std::string_view>& templates,
                       int count, std::span<char> out, std::string_view name, int gender) {
  JoinBuffer work{};
  JoinBuffer line{};
  RenderRandomJoin(st, templates, count, name, gender, work, line);
  const std::size_t length = std::strlen(line.data());
  if (!out.empty()) {
    const std::size_t kept = std::min(length, out.size() - 1);
    std::memcpy(out.data(), line.data(), kept);
    out[kept] = '\0';
  }
  return length;
}

}  // namespace

Engine::Engine() { st_.OwnRandom = true; }

int Engine::Load(std::string_view folder, std::FILE* log) {
  st_.LogFile = log;
  try {
    st_.DataDirPrefix = FolderPrefix(folder);
  } catch (const std::bad_alloc&) {
    ForgetLoad(st_);  // a failed load, as one that ran out further on
    return load::kOutOfMemory;
  }
  return LoadObitStatus(st_);
}

int Engine::LoadTexts(std::optional<std::string_view> settings, std::string_view definitions,
                      std::FILE* log) {
  st_.LogFile = log;
  return LoadTextsStatus(st_, settings, definitions);
}

int Engine::Reload() { return ReloadObitStatus(st_); }

void Engine::SetProblemHandler(ProblemHandler handler, void* context) {
  obit::SetProblemHandler(st_, handler, context);
}

const char* Engine::Choose(std::string_view victim, std::string_view killer, int killerType,
                           int killerGender, int victimGender, int weapon, int power,
                           int bodyState) {
  return ChooseObituary(st_, victim, killer, killerType, killerGender, victimGender, weapon, power,
                        bodyState);
}

int Engine::Report(std::string_view victim, std::string_view killer, int killerType,
                   int killerGender, int victimGender, int weapon, int power, int bodyState) {
  return ReportObituary(st_, victim, killer, killerType, killerGender, victimGender, weapon, power,
                        bodyState);
}

std::size_t Engine::Join(std::span<char> out, std::string_view name, int gender) {
  return RenderLine(st_, st_.ConnectMessages, st_.ConnectCount, out, name, gender);
}

std::size_t Engine::Leave(std::span<char> out, std::string_view name, int gender) {
  return RenderLine(st_, st_.DisconnectMessages, st_.DisconnectCount, out, name, gender);
}

}  // namespace grindle::obit
