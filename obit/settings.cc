#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "obit/log.h"
#include "obit/obit.h"
#include "text/lines.h"
#include "text/match.h"

namespace obit {
namespace {

constexpr std::size_t kTextBlock = 64 * 1024;
constexpr std::size_t kMessageBlock = 4096;  // template views

struct Setting {
  const char* key;
  int ObitState::*field;
  int minimum;
  const char* warning;
};

// Tried in this order; the first key that matches applies.
constexpr Setting kSettings[] = {
    {"MaxConnectMessages", &ObitState::MaxConnectMessages, 5,
     "Varnook Warning: Set MaxConnectMessages to 5\n"},
    {"MaxSelectors", &ObitState::MaxSelectors, 500, "Varnook Warning: Set MaxSelectors to 500\n"},
    {"MaxObitMessages", &ObitState::MaxObitMessages, 10,
     "Varnook Warning: Set MaxObitMessages to 10\n"},
    {"MaxSubstitutions", &ObitState::MaxSubstitutions, 5,
     "Varnook Warning: Set MaxSubstitutions to 5\n"},
};

void ApplySetting(ObitState& st, std::string_view line, int lineNumber) {
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  // The key keeps its blanks: "MaxSelectors = 600" names no setting.
  std::string_view key = line.substr(0, equals);
  for (const Setting& s : kSettings) {
    if (text::TextEquals(key, s.key) != 0) continue;
    int value = 0;  // no digits read as 0, as atoi does
    text::ReadInteger(line.substr(equals + 1), value);
    if (value < s.minimum) {
      ReportWarning(st, kSettingBelowMinimum, lineNumber, s.warning, line);
      value = s.minimum;
    }
    st.*s.field = value;
    return;
  }
}

}  // namespace

std::string_view TextStore::Store(std::string_view text) {
  const std::size_t need = text.size() + 1;
  if (blocks_.empty() || size_ - used_ < need) {
    // Allocate before touching the counts: when memory cannot be had the
    // store stays as it was, instead of believing in a block it never got.
    const std::size_t size = std::max(kTextBlock, need);
    // Not zeroed first: every byte handed out is written by the copy.
    auto block = std::make_unique_for_overwrite<char[]>(size);
    blocks_.push_back(std::move(block));
    size_ = size;
    used_ = 0;
  }
  char* copy = blocks_.back().get() + used_;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  used_ += need;
  return std::string_view(copy, text.size());
}

std::span<char> TextStore::Keep(std::string&& text) {
  std::string& kept = kept_.emplace_back(std::move(text));
  return {kept.data(), kept.size() + 1};
}

std::span<const std::string_view> MessageStore::MoveAndAppend(std::span<const std::string_view> run,
                                                              std::string_view message) {
  const std::size_t need = run.size() + 1;
  if (static_cast<std::size_t>(end_ - next_) < need) {
    // Twice the run's room at least, so that a growing list moves only now
    // and then. Allocated before anything changes: a failure leaves the
    // store and run as they were.
    const std::size_t size = std::max(kMessageBlock, 2 * need);
    auto block = std::make_unique_for_overwrite<std::string_view[]>(size);
    blocks_.reserve(blocks_.size() + 1);
    next_ = block.get();
    end_ = next_ + size;
    blocks_.push_back(std::move(block));
  }
  std::string_view* copy = next_;
  std::copy(run.begin(), run.end(), copy);
  copy[run.size()] = message;
  next_ += need;
  return {copy, need};
}

std::string MakeDataPath(std::string_view fileName) {
  std::string path = State().DataDirPrefix;
  path += fileName;
  return path;
}

void InitObitState() {
  ObitState& st = State();
  std::FILE* log = st.LogFile;
  std::string prefix = std::move(st.DataDirPrefix);
  // A fresh record gives every default; only the driver's two fields stay.
  st = ObitState{};
  st.LogFile = log;
  st.DataDirPrefix = std::move(prefix);
  LoadObitSettings();
}

void LoadObitSettings() {
  ObitState& st = State();
  std::string path;
  std::string contents;
  bool opened = false;
  try {
    path = MakeDataPath("Varnook.ini");
    opened = text::ReadWholeFile(path.c_str(), contents);
  } catch (const std::bad_alloc&) {
    // A settings file larger than memory (a log saved under the wrong name)
    // is read as no settings file at all, not a crash at start-up. Nothing
    // was applied yet, so every default stands.
    std::printf(
        "Varnook Error: Not enough memory to read Varnook.ini.\n"
        "                Using default values.\n");
    std::fflush(stdout);
    return;
  }
  if (!opened) {
    const std::string message = Format(
        "Varnook Error: Couldn't open %s.\n                Using default values.\n", path.c_str());
    if (std::FILE* out = ObitOutput()) {
      std::fputs(message.c_str(), out);
      std::fflush(out);
    }
    ReportWarning(st, kSettingsFileMissing, 0, message, path, false);
    return;
  }
  text::LineReader reader(contents);
  std::string_view line;
  while (reader.Next(line)) {
    if (line.empty() || line[0] == '#') continue;
    ApplySetting(st, line, reader.LineNumber());
  }
}

}  // namespace obit
