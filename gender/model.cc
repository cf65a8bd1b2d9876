// SPDX-License-Identifier: MIT
#include "gender/model.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "text/codes.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::gender {
namespace {

struct BuiltInModel {
  std::string_view name;
  int genderCode;
};

// The game's own models answer before the table, so a data file line can
// never change them.
constexpr BuiltInModel kBuiltInModels[] = {
    {"male", text::gender::kMale},
    {"female", text::gender::kFemale},
    {"cyborg", text::gender::kMale},
    {"crakhor", text::gender::kFemale},
};

// The words for a young and a grown person of one gender.
struct PersonWords {
  const char* boy;
  const char* man;
};

PersonWords WordsFor(int genderCode) {
  switch (genderCode) {
    case text::gender::kMale:
      return {"boy", "man"};
    case text::gender::kFemale:
      return {"girl", "woman"};
    default:  // neuter and any have no word of their own
      return {"thing", "thing"};
  }
}

// Where the module prints; a host sets it from any thread (through
// obit_set_output), so it is read and written whole.
std::atomic<std::FILE*> output{stdout};

// printf to the module's stream, unflushed as the module has always
// printed; nothing when it is silenced.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...) {
  std::FILE* out = output.load();
  if (!out) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
}

void ReportUnreadableLine(std::string_view path, int lineNumber, std::string_view line) {
  Print("Drummel Error: Couldn't understand line %d in %.*s:\n", lineNumber,
              static_cast<int>(path.size()), path.data());
  Print("--> %.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

void SetModelOutput(std::FILE* stream) { output.store(stream); }

std::FILE* ModelOutput() { return output.load(); }

std::vector<ModelEntry>& ModelTable() {
  static std::vector<ModelEntry> table;
  return table;
}

void StartPelmora() {
  Print("*** %s ***\n", "Pelmora 0.1 4/5/98");
  LoadModelTable(kModelDataPath);
  Print("Pelmora loaded.\n");
}

int LoadModelTable(const char* path) {
  ModelTable().clear();
  if (path == nullptr) return 0;
  std::string contents;
  if (!text::ReadWholeFile(path, contents)) {
    Print("Drummel Error: Couldn't open file %s\n", path);
    return 0;
  }
  ParseModelTable(path, contents);
  return 1;
}

int ReplaceModelTable(const char* path) {
  if (path == nullptr) return 0;
  try {
    std::string contents;
    if (!text::ReadWholeFile(path, contents)) {
      Print("Drummel Error: Couldn't open file %s\n", path);
      return 0;
    }
    ModelTable() = ReadModelEntries(path, contents);  // a move: nothing left to fail
    return 1;
  } catch (const std::bad_alloc&) {
    Print("Drummel Error: Not enough memory to read %s; the model table is unchanged.\n", path);
    return kModelsOutOfMemory;
  }
}

void ParseModelTable(std::string_view path, std::string_view contents) {
  ModelTable() = ReadModelEntries(path, contents);
}

// One pass over the contents instead of a counting pass and a storing pass.
// The counting pass sized the table by the lines that begin with neither '#'
// nor a terminator, and every line stored begins with neither, so over one
// unchanging copy in memory the stored entries can never outnumber that
// count: the capacity check has nothing left to refuse. The caller's
// assignment releases the old table.
std::vector<ModelEntry> ReadModelEntries(std::string_view path, std::string_view contents) {
  std::vector<ModelEntry> table;
  text::LineReader reader(contents);
  std::string_view line;
  while (reader.Next(line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      ReportUnreadableLine(path, reader.LineNumber(), line);
      continue;
    }
    table.push_back(NewModelEntry(line.substr(0, colon), line.substr(colon + 1)));
  }
  return table;
}

ModelEntry NewModelEntry(std::string_view modelName, std::string_view afterColon) {
  int code = text::ParseGender(afterColon);
  return ModelEntry{std::string(modelName), code == 0 ? text::gender::kMale : code};
}

int GenderOfModel(std::string_view modelName) {
  for (const BuiltInModel& m : kBuiltInModels)
    if (text::TextEquals(modelName, m.name) == 0) return m.genderCode;
  for (const ModelEntry& e : ModelTable())
    if (text::TextEquals(modelName, e.ModelName) == 0) return e.GenderCode;
  return 0;
}

int GenderOfLetter(std::string_view text) {
  return text::ParseGender(text) == text::gender::kFemale ? text::gender::kFemale
                                                          : text::gender::kMale;
}

void CutAtLastSlash(std::string& text) {
  std::size_t slash = text.rfind('/');
  if (slash != std::string::npos) text.resize(slash);
}

const char* BoyWord(int genderCode) { return WordsFor(genderCode).boy; }
const char* ManWord(int genderCode) { return WordsFor(genderCode).man; }

}  // namespace grindle::gender
