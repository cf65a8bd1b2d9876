// SPDX-License-Identifier: MIT
// Player model genders for the host server: built-in answers for the game's
// own models, a table read from the model data file for every other model,
// and word lookups by gender. It is an interface for the host server; the test
// program itself never calls it. Messages go to standard output, unflushed,
// unless the host chooses another stream (SetModelOutput); the module keeps
// no error count and never writes to the engine's log.
//
// Gender codes are those of text/codes.h (text::gender): 1 male, 2 female,
// 3 neuter, 4 any.
#ifndef GRINDLE_GENDER_MODEL_H_
#define GRINDLE_GENDER_MODEL_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/api.h"

GRINDLE_API_BEGIN
namespace grindle::gender {

// Sets the stream of the module's messages: standard output until a host
// chooses another; nullptr silences them. The C interface's obit_set_output
// sets it too. One stream for the process, as the table is one.
void SetModelOutput(std::FILE* stream);
std::FILE* ModelOutput();

// The model data file, relative to the working directory; the engine's data
// directory prefix is not applied to it.
inline constexpr const char* kModelDataPath = "../Pelmora/Fenwirt.dat";

// One model line of the data file.
struct ModelEntry {
  std::string ModelName;  // everything before the first ':', as written
  int GenderCode = 0;
};

// The module-wide model table, in file order. An empty table is the absent
// one: before the first load, after a LoadModelTable without a path or of a
// file that could not be read (ReplaceModelTable keeps the table then), and
// after a load that found no model line.
std::vector<ModelEntry>& ModelTable();

// Start-up: prints the banner, loads kModelDataPath and prints
// "Pelmora loaded." whatever the load gave.
void StartPelmora();

// Reads the data file at path into ModelTable(), replacing what it held.
// Returns 1 when the file was read, with or without entries; 0, with the
// table absent, when path is null (nothing printed) or the file cannot be
// opened or read (a directory included), which prints the couldn't-open
// message.
int LoadModelTable(const char* path);

// What ReplaceModelTable returns when memory ran out; the C interface's
// OBIT_OUT_OF_MEMORY.
inline constexpr int kModelsOutOfMemory = -3;

// The host's load, staged as the engine's reload is: reads the data file at
// path into a new table and makes it ModelTable() only when the whole file
// was read. A file that cannot be opened or read (the couldn't-open message
// is printed), or memory running out anywhere (a message too), leaves the
// table that was there. 1 when the file was read, with or without entries;
// 0 when it could not be opened or read, or path is null (nothing printed);
// kModelsOutOfMemory. Never throws.
int ReplaceModelTable(const char* path);

// The parsing half of LoadModelTable, for contents already in memory: fills
// ModelTable() from contents and reports each line without ':' under the
// name path.
void ParseModelTable(std::string_view path, std::string_view contents);

// The entries of contents, in file order, as ParseModelTable reads them
// (reporting each line without ':'), without touching ModelTable().
std::vector<ModelEntry> ReadModelEntries(std::string_view path, std::string_view contents);

// A model line's entry: modelName copied, the gender read from the first
// character of afterColon, male when that is no gender letter.
ModelEntry NewModelEntry(std::string_view modelName, std::string_view afterColon);

// The model's gender: the built-in models "male", "female", "cyborg" and
// "crakhor" first, then the first table entry of that name (letters compared
// without regard to case); 0 when the model is unknown.
int GenderOfModel(std::string_view modelName);

// 2 when text begins with F or f, otherwise 1 (the empty text included).
int GenderOfLetter(std::string_view text);

// Ends text at its last '/', removing the slash and all after it; a text
// without '/' is unchanged. Host servers hold a skin as "model/skin" and
// want the model: the text is a std::string, so the cut is a resize and no
// terminator has to be written into a caller's buffer.
void CutAtLastSlash(std::string& text);

// "boy" / "man" for 1, "girl" / "woman" for 2, "thing" for any other code.
const char* BoyWord(int genderCode);
const char* ManWord(int genderCode);

}  // namespace grindle::gender
GRINDLE_API_END

#endif  // GRINDLE_GENDER_MODEL_H_
