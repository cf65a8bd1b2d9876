// SPDX-License-Identifier: MIT
// The floor of loading a definition file while keeping its text, as an
// engine that keeps its templates must: a whole process that reads the file
// into one buffer, finds every line end and keeps a pointer to each line,
// and does nothing else with them.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(argv[1], "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return 1;
  const long size = std::ftell(file.get());
  if (size <= 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return 1;
  std::vector<char> text(static_cast<std::size_t>(size));
  if (std::fread(text.data(), 1, text.size(), file.get()) != text.size()) return 1;
  std::vector<const char*> lines;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    lines.push_back(at);
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    at = feed ? static_cast<const char*>(feed) + 1 : end;
  }
  return lines.empty() ? 1 : 0;
}
