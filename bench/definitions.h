// SPDX-License-Identifier: MIT
// Inputs for the benchmarks, made by the benchmarks themselves: definition
// files of any size, written the way an author writes them, and the small
// pieces of set-up every benchmark needs (a scratch folder, a quiet stdout).
#ifndef GRINDLE_BENCH_DEFINITIONS_H_
#define GRINDLE_BENCH_DEFINITIONS_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace grindle::bench {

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

// The lines of the whole-process load: about 10 MB of definitions.
inline constexpr int kProcessLines = 260000;

// The Varnook.ini of the whole-process load: room for its selectors.
std::string ProcessSettings();

// How many templates of MakeSubstitutionDefinitions share one selector.
inline constexpr int kReferencesPerSelector = 10;

// A definition file of `substitutions` Substitutions of two entries each,
// then selectors of kReferencesPerSelector templates, each template
// referring to one Substitution, every Substitution referred to once.
std::string MakeSubstitutionDefinitions(int substitutions);

// A definition file of `substitutions` Substitutions of two templates
// each, then selectors of kReferencesPerSelector "[name]" lines, each
// copying one Substitution, every Substitution copied once: a selector
// holds twice kReferencesPerSelector templates.
std::string MakeCopyDefinitions(int substitutions);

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

// The number of line feeds in text.
int CountLines(std::string_view text);

// A fresh engine state with room for maxSelectors selectors and no log, as
// the in-memory loader expects it.
void ResetEngine(int maxSelectors);

// Loads definitions from memory into the engine (the loader's in-memory
// entry, which tests and fuzzers use too); prints its summary line.
void LoadFromMemory(std::string_view definitions);

}  // namespace grindle::bench

#endif  // GRINDLE_BENCH_DEFINITIONS_H_
