// SPDX-License-Identifier: MIT
#include "text/lines.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace grindle::text {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

LineReader::LineReader(std::string_view contents) : rest_(contents) {
  // Editors on some systems put one in front of a file saved as UTF-8; left
  // in, it would hide the ':' or '#' that begins line 1.
  if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
}

namespace {

// The size a file says it has; 0 for one that has none to go by (only a
// regular file has one: a directory opens, then fails to read).
std::size_t ExpectedSize(const char* path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return 0;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return !error && size < std::string().max_size() ? static_cast<std::size_t>(size) : 0;
}

// Reads the file at path into contents (a std::string or a FileText).
template <typename Text>
bool ReadWhole(const char* path, Text& contents) {
  if (path == nullptr) return false;
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  // No room for the stream is no room for the file: the caller's
  // out-of-memory path, not a file that is not there.
  if (!file && errno == ENOMEM) throw std::bad_alloc();
  if (!file) return false;
  // Read straight into the text, sized for the whole file at once: no copy
  // through a buffer of its own, and no doubling, which would hold up to
  // three times the file's size while it copies. A file that turns out
  // longer than it said grows the text as it goes.
  contents.resize(0);
  contents.resize(ExpectedSize(path));
  std::size_t used = 0;
  for (;;) {
    if (used == contents.size()) {
      const int next = std::fgetc(file.get());  // is there more than the size said?
      if (next == EOF) break;
      contents.resize(used + std::max<std::size_t>(used, 65536));
      contents.data()[used++] = static_cast<char>(next);
    }
    const std::size_t n =
        std::fread(contents.data() + used, 1, contents.size() - used, file.get());
    if (n == 0) break;
    used += n;
  }
  contents.resize(used);
  return !std::ferror(file.get());
}

}  // namespace

bool ReadWholeFile(const char* path, std::string& contents) { return ReadWhole(path, contents); }

bool ReadWholeFile(const char* path, FileText& contents) { return ReadWhole(path, contents); }

void FileText::resize(std::size_t size) {
  if (size == size_) return;
  if (size >= std::string().max_size()) throw std::bad_alloc();
  // Room for the zero byte too; new[] of char leaves it unset.
  std::unique_ptr<char[]> bytes(new char[size + 1]);
  if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), std::min(size, size_));
  bytes[size] = '\0';
  bytes_ = std::move(bytes);
  size_ = size;
}

}  // namespace grindle::text
