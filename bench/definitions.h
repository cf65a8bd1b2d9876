// Inputs for the benchmarks, made by the benchmarks themselves: definition
// files of any size, written the way an author writes them, and the small
// pieces of set-up every benchmark needs (a scratch folder, a quiet stdout).
#ifndef GRINDLE_BENCH_DEFINITIONS_H_
#define GRINDLE_BENCH_DEFINITIONS_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace bench {

// A definition file of about `lines` lines (never fewer): a commented
// header, Substitutions, a welcome text, join and leave templates, then
// selector blocks for every kind of death, each with a few templates that
// use names, pronouns, body and power words, %name% references and <b>
// markup, some with a [name] line that copies a Substitution. It loads
// without a single problem when MaxSelectors allows its selectors
// (SelectorsFor).
std::string MakeDefinitions(int lines);

// The number of selectors MakeDefinitions(lines) holds.
int SelectorsFor(int lines);

// A definition file of `selectors` selectors, of which only the last fits
// an enemy rocket kill (killer male, victim female, Quad, gib); every other
// one fails on one of its six fields, most often killer type or weapon.
std::string MakeChoiceDefinitions(int selectors);

// The Substitutions and join and leave templates of MakeDefinitions alone,
// with one selector for every death: what rendering benchmarks look up.
std::string MakeSmallDefinitions();

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder's path, ending in '/', as DataDirPrefix wants it.
  const std::string& Prefix() const { return prefix_; }
  // Writes contents into the named file of the folder.
  void Write(std::string_view name, std::string_view contents) const;

 private:
  std::string prefix_;
};

// Sends standard output to /dev/null while the object lives: the banner,
// summaries and progress lines are part of the work measured, but would
// bury the benchmark's own table.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

// Writes contents into the file at path; throws when it cannot.
void WriteFile(const std::string& path, std::string_view contents);

// Starts the engine as a server does, from the files in prefix, with
// LogFile as its log: InitObitState reads the settings there.
void StartEngine(const std::string& prefix, std::FILE* logFile);

}  // namespace bench

#endif  // GRINDLE_BENCH_DEFINITIONS_H_
