// The command line of grindle-check.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "check/check.h"

namespace check {
namespace {

constexpr char kUsage[] =
    "Usage: grindle-check [--format=gnu|sarif] [--html=FILE] [FOLDER|FILE]\n"
    "Checks an obituary definition file and its Varnook.ini as grindle loads them.\n"
    "With no operand: Obits.txt and Varnook.ini in the working folder; a FOLDER\n"
    "holds both; a FILE is the definition file, with Varnook.ini beside it.\n"
    "\n"
    "  --format=gnu    FILE:LINE: error|warning: message [kind]  (the default)\n"
    "  --format=sarif  SARIF 2.1.0 on standard output\n"
    "  --html=FILE     also write a page showing which selector answers each death\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 nothing found, 1 problems or warnings found, 2 usage error,\n"
    "3 the definition file cannot be read.\n";

struct Options {
  bool sarif = false;
  std::string html;
  std::string operand;
  bool haveOperand = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

int UsageError(const char* format, std::string_view what) {
  std::fprintf(stderr, format, static_cast<int>(what.size()), what.data());
  std::fputs("Try 'grindle-check --help'.\n", stderr);
  return kExitUsage;
}

// Reads one argument into options; a status to end with, or -1 to go on.
int ReadArgument(std::string_view arg, Options& options) {
  if (arg == "--help") {
    std::fputs(kUsage, stdout);
    return kExitClean;
  }
  if (arg == "--version") {
    std::printf("grindle-check %s\n", Version());
    return kExitClean;
  }
  if (arg == "--format=gnu" || arg == "--format=sarif") {
    options.sarif = arg == "--format=sarif";
    return -1;
  }
  if (arg.starts_with("--html=") && arg.size() > 7) {
    options.html = arg.substr(7);
    return -1;
  }
  if (arg.starts_with("-") && arg != "-")
    return UsageError("grindle-check: unknown option '%.*s'\n", arg);
  if (options.haveOperand) return UsageError("grindle-check: more than one file: '%.*s'\n", arg);
  options.operand = arg;
  options.haveOperand = true;
  return -1;
}

bool WritePage(const std::string& path, const Paths& paths, const Result& result) {
  std::unique_ptr<std::FILE, FileCloser> page(std::fopen(path.c_str(), "w"));
  if (!page) return false;
  WriteHtml(page.get(), paths, result);
  return std::fflush(page.get()) == 0 && !std::ferror(page.get());
}

}  // namespace

int RunCheck(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i)
    if (const int status = ReadArgument(argv[i], options); status >= 0) return status;
  const Paths paths = PathsFor(options.operand);
  const Result result = CheckFiles(paths);
  if (!result.DefinitionsRead) {
    std::fprintf(stderr, "grindle-check: cannot read the definition file %s\n",
                 paths.Definitions.c_str());
    return kExitUnread;
  }
  if (options.sarif)
    WriteSarif(stdout, result.Diagnostics);
  else
    WriteGnu(stdout, result.Diagnostics);
  std::fflush(stdout);
  if (!options.html.empty() && !WritePage(options.html, paths, result)) {
    std::fprintf(stderr, "grindle-check: cannot write %s\n", options.html.c_str());
    return kExitUsage;
  }
  return FoundAnything(result.Diagnostics) ? kExitFound : kExitClean;
}

}  // namespace check
