// SPDX-License-Identifier: MIT
// The settings file "Varnook.ini", which sizes the engine's tables, and the
// start of the engine's state.
#include <filesystem>
#include <new>
#include <system_error>

#include "obit/loader.h"
#include "obit/log.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::obit {
namespace {

struct Setting {
  const char* key;
  int ObitState::*field;
  int minimum;  // a lower value is raised to it, with a warning
};

// Tried in this order; the first key that matches applies.
constexpr Setting kSettings[] = {
    {"MaxConnectMessages", &ObitState::MaxConnectMessages, 5},
    {"MaxSelectors", &ObitState::MaxSelectors, 500},
    {"MaxObitMessages", &ObitState::MaxObitMessages, 10},
    {"MaxSubstitutions", &ObitState::MaxSubstitutions, 5},
};

void ApplySetting(ObitState& st, std::string_view line, int lineNumber) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  // The key keeps its blanks: "MaxSelectors = 600" names no setting.
  const std::string_view key = line.substr(0, equals);
  for (const Setting& s : kSettings) {
    if (text::TextEquals(key, s.key) != 0) continue;
    int value = 0;  // no digits read as 0, as atoi does
    const std::string_view written = line.substr(equals + 1);
    text::ReadInteger(written, value);
    if (value < s.minimum) {
      // It names the value as written, after the '='.
      ReportWarning(st, Found(kSettingBelowMinimum, lineNumber, line, equals + 1, written.size(),
                              {.Field = s.key, .Value = written, .Limit = s.minimum}));
      value = s.minimum;
    }
    st.*s.field = value;
    return;
  }
}

}  // namespace

std::string MakeDataPath(const ObitState& st, std::string_view fileName) {
  std::string path = st.DataDirPrefix;
  path += fileName;
  return path;
}

namespace {

template <typename Text>
DataFileRead ReadData(ObitState& st, std::string_view name, std::string& path, Text& contents) {
  try {
    path = MakeDataPath(st, name);
    SetProblemFile(st, path);
    if (text::ReadWholeFile(path.c_str(), contents)) return kDataFileRead;
    std::error_code error;
    return std::filesystem::exists(path, error) ? kDataFileUnreadable : kDataFileMissing;
  } catch (const std::bad_alloc&) {
    return kDataFileTooLarge;
  }
}

}  // namespace

DataFileRead ReadDataFile(ObitState& st, std::string_view name, std::string& path,
                          std::string& contents) {
  return ReadData(st, name, path, contents);
}

DataFileRead ReadDataFile(ObitState& st, std::string_view name, std::string& path,
                          text::FileText& contents) {
  return ReadData(st, name, path, contents);
}

void KeepHostChoices(const ObitState& from, ObitState& to) {
  to.LogFile = from.LogFile;
  to.DataDirPrefix = from.DataDirPrefix;
  to.Output = from.Output;
  to.Handler = from.Handler;
  to.HandlerContext = from.HandlerContext;
  to.OwnRandom = from.OwnRandom;
  to.Random = from.Random;
}

void ResetObitState(ObitState& st) {
  // A fresh record gives every default; only the host's choices stay.
  ObitState fresh;
  KeepHostChoices(st, fresh);
  st = std::move(fresh);
}

void InitObitState(ObitState& st) {
  ResetObitState(st);
  LoadObitSettings(st);
}

void ReportSettingsMissing(ObitState& st, std::string_view path) {
  ReportWarning(st, Found(kSettingsFileMissing, 0, path, 0, 0));
}

void LoadObitSettings(ObitState& st) {
  std::string path;
  std::string contents;
  const DataFileRead read = ReadDataFile(st, "Varnook.ini", path, contents);
  if (read == kDataFileTooLarge) {
    // A settings file larger than memory (a log saved under the wrong name)
    // is read as no settings file at all, not a crash at start-up. Nothing
    // was applied yet, so every default stands.
    PrintOutput(st,
        "Varnook Error: Not enough memory to read Varnook.ini.\n"
        "                Using default values.\n");
    st.SettingsOutOfMemory = true;
    return;
  }
  if (read != kDataFileRead) {  // an unreadable file is taken for a missing one
    ReportSettingsMissing(st, path);
    return;
  }
  LoadObitSettingsText(st, contents);
}

void LoadObitSettingsText(ObitState& st, std::string_view contents) {
  text::LineReader reader(contents);
  std::string_view line;
  while (reader.Next(line)) {
    if (line.empty() || line[0] == '#') continue;
    ApplySetting(st, line, reader.LineNumber());
  }
}

std::vector<std::string_view> SettingKeys() {
  std::vector<std::string_view> keys;
  for (const Setting& s : kSettings) keys.push_back(s.key);
  return keys;
}

std::string MakeDataPath(std::string_view fileName) { return MakeDataPath(State(), fileName); }

void InitObitState() { InitObitState(State()); }

void LoadObitSettings() { LoadObitSettings(State()); }

}  // namespace grindle::obit
