// SPDX-License-Identifier: MIT
// The command line of grindle-check.
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "text/lines.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace grindle::check {
namespace {

// Runs the checker from its command-line arguments to an exit status. RunCheck reads the arguments
// one by one into an Options, checks that they fit together, then takes the operands in order
// through CheckOne, which loads the text, checks it, filters the findings and reports on it. The
// reading functions share one convention: -1 means go on, and a value of zero or more is the exit
// status to end with at once. GNU findings go out operand by operand, while SARIF waits in Run
// until the last operand is done, so that the output is one document.
constexpr char kUsage[] =
    "Usage: grindle-check [OPTION]... [FOLDER|FILE|-]...\n"
    "Checks obituary definition files and their Varnook.ini as grindle loads them.\n"
    "With no operand: Obits.txt and Varnook.ini in the working folder; a FOLDER\n"
    "holds both; a FILE is a definition file, with Varnook.ini beside it; '-' reads\n"
    "the definition file from standard input.\n"
    "\n"
    "  --format=gnu           FILE:LINE:COLUMN: error|warning: message [kind]\n"
    "                         (the default)\n"
    "  --format=sarif         SARIF 2.1.0 on standard output\n"
    "  --html=FILE            also write a page showing which selector answers\n"
    "                         each death (one operand only)\n"
    "  --proof=FILE           also write a proof sheet: every message as players\n"
    "                         see it, rendered by the engine (one operand only)\n"
    "  --fail-on=LEVEL        what gives exit status 1: error (errors only),\n"
    "                         warning (errors or warnings: the default), never\n"
    "  --ignore=KIND,...      leave out the findings of these kinds\n"
    "  --explain=SELECTION    for each death that grindle's words SELECTION select\n"
    "                         (in one argument; none and repeats= change\n"
    "                         nothing), which selector answers it and why,\n"
    "                         instead of the findings\n"
    "  --stdin-filename=PATH  the name of the file read from standard input; its\n"
    "                         Varnook.ini is looked for beside it\n"
    "  --help                 show this text\n"
    "  --version              show the version\n"
    "\n"
    "A comment line '# grindle-check: ignore KIND...' leaves out those kinds on the\n"
    "next line, or on the next selector and its templates.\n"
    "\n"
    "Exit status: 0 nothing found, 1 problems or warnings found (see --fail-on),\n"
    "2 usage error, 3 a definition file cannot be read.\n";

constexpr char kStdin[] = "-";

struct Options {
  bool sarif = false;
  std::string html;
  std::string proof;
  // Holds a FailOn value as an int, because ReadFailOn stores the index of the matching word here.
  int failOn = kFailOnWarning;
  std::vector<std::string> ignore;
  std::string stdinName;
  // Kept apart from the text, since an empty explain string alone could not tell an empty
  // selection from an absent option.
  bool explaining = false;
  std::string explain;  // grindle's selection words
  // Never empty once CheckOptions has passed: it adds one empty operand when none was given, so
  // the loop in RunCheck runs at least once.
  std::vector<std::string> operands;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The format must hold exactly one "%.*s" and no other conversion. That form takes the length as
// an int before the pointer, which a string_view needs because its text may not end in a null
// character.
int UsageError(const char* format, std::string_view what) {
  std::fprintf(stderr, format, static_cast<int>(what.size()), what.data());
  std::fputs("Try 'grindle-check --help'.\n", stderr);
  return kExitUsage;
}

// --explain=SELECTION: grindle's own words, each read as grindle reads it.
int ReadExplain(std::string_view value, Options& options) {
  std::string error;
  // The selection is tested while arguments are still being read, so a bad one ends the run before
  // any definition file is opened.
  if (!CheckSelection(value, error)) return UsageError("grindle-check: --explain: %.*s", error);
  options.explaining = true;
  options.explain = value;
  return -1;
}

// The value of "--name=value", or false when arg is another option.
bool OptionValue(std::string_view arg, std::string_view name, std::string_view& value) {
  // The '=' must follow the name directly. For "--format=gnu" and the name "--format", arg[8] is
  // '=' and the value starts at 9; "--formats=gnu" has 's' there and is refused. The size test
  // comes before the index, so a bare "--format" is not read past its end.
  if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=') return false;
  value = arg.substr(name.size() + 1);
  return true;
}

int ReadFailOn(std::string_view value, Options& options) {
  // The index found is stored as the level itself, so "never" gives 2; reordering either this list
  // or FailOn alone would change what the words mean.
  constexpr std::string_view kLevels[] = {"error", "warning", "never"};  // in FailOn's order
  for (int level = 0; level < 3; ++level)
    if (value == kLevels[level]) {
      options.failOn = level;
      return -1;
    }
  return UsageError("grindle-check: --fail-on takes error, warning or never, not '%.*s'\n", value);
}

int ReadIgnore(std::string_view value, Options& options) {
  std::vector<std::string> unknown;
  // On failure ReadKindList must have put at least one name in unknown, as front() is read below.
  // Only the first unknown kind is reported.
  if (ReadKindList(value, options.ignore, unknown)) return -1;
  std::string kinds;
  for (const KindInfo& kind : Kinds()) kinds += std::string(kinds.empty() ? "" : ", ") + kind.Name;
  std::fprintf(stderr, "grindle-check: unknown kind '%s' in --ignore; the kinds are: %s\n",
               unknown.front().c_str(), kinds.c_str());
  std::fputs("Try 'grindle-check --help'.\n", stderr);
  return kExitUsage;
}

// Reads an option with a value; a status to end with, or -1 to go on.
int ReadValueOption(std::string_view arg, Options& options) {
  std::string_view value;
  // A value that is not accepted here falls through the remaining tests to the last line, so
  // "--format=xml" is reported as an unknown option, and so is an empty "--html=".
  if (OptionValue(arg, "--format", value) && (value == "gnu" || value == "sarif")) {
    options.sarif = value == "sarif";
    return -1;
  }
  if (OptionValue(arg, "--html", value) && !value.empty()) {
    options.html = value;
    return -1;
  }
  if (OptionValue(arg, "--proof", value) && !value.empty()) {
    options.proof = value;
    return -1;
  }
  if (OptionValue(arg, "--fail-on", value)) return ReadFailOn(value, options);
  if (OptionValue(arg, "--ignore", value)) return ReadIgnore(value, options);
  if (OptionValue(arg, "--explain", value)) return ReadExplain(value, options);
  if (OptionValue(arg, "--stdin-filename", value) && !value.empty()) {
    options.stdinName = value;
    return -1;
  }
  return UsageError("grindle-check: unknown option '%.*s'\n", arg);
}

// Reads one argument into options; a status to end with, or -1 to go on.
int ReadArgument(std::string_view arg, Options& options) {
  // Acts as soon as it is reached: a bad option before --help ends the run with its error, and
  // arguments after --help are not looked at.
  if (arg == "--help") {
    std::fputs(kUsage, stdout);
    return kExitClean;
  }
  if (arg == "--version") {
    std::printf("grindle-check %s\n", Version());
    return kExitClean;
  }
  // A lone "-" also starts with a dash, so it is excepted here and goes on to become an operand.
  if (arg.starts_with("-") && arg != kStdin) return ReadValueOption(arg, options);
  // Standard input can be read to its end only once, so a second "-" is refused; a file named
  // twice is accepted and checked twice.
  for (const std::string& operand : options.operands)
    if (arg == kStdin && operand == kStdin)
      return UsageError("grindle-check: standard input named twice: '%.*s'\n", arg);
  options.operands.emplace_back(arg);
  return -1;
}

// Whether the options fit together; a status to end with, or -1 to go on.
int CheckOptions(Options& options) {
  if (options.operands.empty()) options.operands.emplace_back();
  // WritePage opens its file with "w", so a second operand would overwrite the page of the first.
  if (!options.html.empty() && options.operands.size() > 1)
    return UsageError("grindle-check: %.*s takes one definition file\n", "--html");
  if (!options.proof.empty() && options.operands.size() > 1)
    return UsageError("grindle-check: %.*s takes one definition file\n", "--proof");
  bool stdinRead = false;
  for (const std::string& operand : options.operands) stdinRead = stdinRead || operand == kStdin;
  if (!options.stdinName.empty() && !stdinRead)
    return UsageError("grindle-check: %.*s names standard input, which no '-' reads\n",
                      "--stdin-filename");
  return -1;
}

bool ReadStdin(std::string& contents) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);  // as the engine reads its files: CR LF is its own
#endif
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) contents.append(buffer, n);
  // fread returns 0 both at the end of input and on an error; ferror tells them apart, so input
  // cut short by an error is not checked as if it were whole.
  return !std::ferror(stdin);
}

// The file an operand names; standard input by its given name (Varnook.ini
// beside that), or as "<stdin>" with Varnook.ini in the working folder.
Paths PathsOf(const std::string& operand, const Options& options) {
  if (operand != kStdin) return PathsFor(operand);
  if (options.stdinName.empty()) return {"<stdin>", "Varnook.ini"};
  // The two parts are joined with no separator between them, so FolderOf has to supply its own.
  return {options.stdinName, FolderOf(options.stdinName) + "Varnook.ini"};
}

// Checks the operand's definitions, whose text is left in contents.
Result CheckOperand(const std::string& operand, const Paths& paths, std::string& contents) {
  const bool read = operand != kStdin ? text::ReadWholeFile(paths.Definitions.c_str(), contents)
                                      : ReadStdin(contents);
  // CheckOne recognises this default Result by DefinitionsRead being false.
  if (!read) return Result();
  return CheckText(paths, contents);
}

// Writes a page with write(stream); false when it cannot be written whole.
template <typename Write>
bool WritePage(const std::string& path, Write write) {
  std::unique_ptr<std::FILE, FileCloser> page(std::fopen(path.c_str(), "w"));
  if (!page) return false;
  write(page.get());
  // FileCloser drops what fclose returns, so buffered text is flushed here, where a full disk can
  // still be noticed; ferror catches a write that failed earlier. The closer is not run for a null
  // pointer, so a failed fopen needs no closing.
  return std::fflush(page.get()) == 0 && !std::ferror(page.get());
}

// The pages asked for; false when one cannot be written.
bool WritePages(const Options& options, const Paths& paths, const Result& result,
                const std::string& contents) {
  // A failure is remembered rather than returned, so the proof sheet is still tried when the HTML
  // page fails.
  bool written = true;
  if (!options.html.empty() &&
      !WritePage(options.html, [&](std::FILE* f) { WriteHtml(f, paths, result); })) {
    std::fprintf(stderr, "grindle-check: cannot write %s\n", options.html.c_str());
    written = false;
  }
  if (!options.proof.empty() &&
      !WritePage(options.proof, [&](std::FILE* f) { WriteProof(f, paths, result, contents); })) {
    std::fprintf(stderr, "grindle-check: cannot write %s\n", options.proof.c_str());
    written = false;
  }
  return written;
}

// What a run found over all its operands.
struct Run {
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> unread;
  // Changed only when a page cannot be written, and not reset by later operands; RunCheck works
  // out the other outcomes from the two lists.
  int status = kExitClean;
};

// Checks one operand: its findings (written at once in the GNU form), and
// its summary on standard error.
void CheckOne(const std::string& operand, const Options& options, Run& run) {
  const Paths paths = PathsOf(operand, options);
  std::string contents;
  Result result = CheckOperand(operand, paths, contents);
  if (!result.DefinitionsRead) {
    std::fprintf(stderr, "grindle-check: cannot read the definition file %s\n",
                 paths.Definitions.c_str());
    run.unread.push_back(paths.Definitions);
    // The run goes on with the next operand; this one gets no summary and no pages.
    return;
  }
  // The explanations replace the findings before the filter, so --ignore, the summary, the pages
  // and the exit status work from them instead.
  if (options.explaining) result.Diagnostics = Explain(options.explain, paths, result, contents);
  IgnoreKinds(options.ignore, result.Diagnostics);
  if (!options.sarif) WriteGnu(stdout, result.Diagnostics);
  // Pushes the findings out before the summary goes to standard error, which keeps them in order
  // when both streams reach the same terminal.
  std::fflush(stdout);
  const std::string prefix = options.operands.size() > 1 ? paths.Definitions + ": " : "";
  std::fprintf(stderr, "%s%s\n", prefix.c_str(), Summary(result).c_str());
  // Must come before the findings are moved into run, since the pages are written from result.
  if (!WritePages(options, paths, result, contents)) run.status = kExitUsage;
  // Moved, not copied: a large file's findings would be held twice.
  if (run.diagnostics.empty()) {
    run.diagnostics = std::move(result.Diagnostics);
    return;
  }
  run.diagnostics.insert(run.diagnostics.end(), std::make_move_iterator(result.Diagnostics.begin()),
                         std::make_move_iterator(result.Diagnostics.end()));
}

}  // namespace

int RunCheck(int argc, char** argv) {
  Options options;
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i)
    if (const int status = ReadArgument(argv[i], options); status >= 0) return status;
  if (const int status = CheckOptions(options); status >= 0) return status;
  Run run;
  for (const std::string& operand : options.operands) CheckOne(operand, options, run);
  if (options.sarif) WriteSarif(stdout, run.diagnostics, run.unread);
  std::fflush(stdout);
  // An unread file outranks a page that could not be written, which outranks findings. With one
  // unreadable operand and another full of errors the status is kExitUnread, though the errors
  // have been reported.
  if (!run.unread.empty()) return kExitUnread;
  if (run.status != kExitClean) return run.status;
  return Fails(run.diagnostics, options.failOn) ? kExitFound : kExitClean;
}

}  // namespace grindle::check
