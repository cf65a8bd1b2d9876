// SPDX-License-Identifier: MIT
// Framing, URIs and positions.
#include "lsp/protocol.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace grindle::lsp {
namespace {

// Reads one header line (up to "\n", a "\r" before it dropped), at most a
// few kilobytes of it kept. False at the end of input.
bool ReadHeaderLine(std::FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(in)) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (line.size() < 4096) line += static_cast<char>(c);
  }
  return !line.empty();
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (a != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

// The value of a Content-Length header, or -1.
long long ContentLength(std::string_view line) {
  constexpr std::string_view kName = "content-length:";
  if (!StartsWithFolded(line, kName)) return -1;
  std::string value(line.substr(kName.size()));
  const char* start = value.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  if (*start < '0' || *start > '9') return -1;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(start, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' || n > (1ull << 62)) return -1;
  return static_cast<long long>(n);
}

// Reads and drops n bytes; false when the input ends first.
bool Skip(std::FILE* in, long long n) {
  char chunk[4096];
  while (n > 0) {
    const std::size_t want = n < 4096 ? static_cast<std::size_t>(n) : sizeof chunk;
    const std::size_t got = std::fread(chunk, 1, want, in);
    if (got == 0) return false;
    n -= static_cast<long long>(got);
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of the UTF-8 character that begins with lead (1 for a byte
// that begins none), and its UTF-16 units.
int CharBytes(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// Whether path begins with a drive: a letter and ':'.
bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// The bytes a JSON string holds as they are: ASCII but the quote, the
// backslash and the control characters.
constexpr std::array<bool, 256> kWrittenAsIs = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// The length of the run of such bytes that text begins with. Read four at
// a time while it can: the messages of a file's findings are most of what
// the server writes, after a change that moves them all.
std::size_t PlainLength(std::string_view text) {
  const auto plain = [text](std::size_t i) -> int {  // 1 or 0, four joined by '&'
    return kWrittenAsIs[static_cast<unsigned char>(text[i])];
  };
  std::size_t n = 0;
  while (n + 4 <= text.size() && (plain(n) & plain(n + 1) & plain(n + 2) & plain(n + 3))) n += 4;
  while (n < text.size() && plain(n)) ++n;
  return n;
}

// Appends the escape of a quote, a backslash or a control character as
// nlohmann-json writes it: a letter where JSON has one, else u and four
// lowercase hex digits.
void AppendEscaped(std::string& out, unsigned char c) {
  constexpr std::string_view kEscaped = "\"\\\b\f\n\r\t", kLetters = "\"\\bfnrt";
  static const char kHex[] = "0123456789abcdef";
  out += '\\';
  if (const std::size_t at = kEscaped.find(static_cast<char>(c)); at != std::string_view::npos) {
    out += kLetters[at];
    return;
  }
  out += "u00";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// Appends text with its quotes, backslashes and control characters escaped;
// false, having appended a part, at a byte beyond ASCII.
bool AppendAsciiEscaped(std::string& out, std::string_view text) {
  for (std::string_view rest = text;;) {
    const std::size_t plain = PlainLength(rest);
    out += rest.substr(0, plain);
    if (plain == rest.size()) return true;
    const auto c = static_cast<unsigned char>(rest[plain]);
    if (c >= 0x80) return false;
    AppendEscaped(out, c);
    rest.remove_prefix(plain + 1);
  }
}

}  // namespace

ReadStatus ReadMessage(std::FILE* in, std::string& body) {
  std::string line;
  long long length = -1;
  bool sawHeader = false;
  while (true) {
    if (!ReadHeaderLine(in, line)) return kInputEnded;
    if (line.empty()) {
      if (sawHeader) break;
      continue;  // blank lines between messages
    }
    sawHeader = true;
    if (const long long n = ContentLength(line); n >= 0) length = n;
  }
  if (length < 0) return kBadFrame;
  if (static_cast<unsigned long long>(length) > kMaxBody)
    return Skip(in, length) ? kBadFrame : kInputEnded;
  body.resize(static_cast<std::size_t>(length));
  const std::size_t got = length ? std::fread(body.data(), 1, body.size(), in) : 0;
  if (got != body.size()) return kInputEnded;
  return kMessageRead;
}

std::string Frame(std::string_view body) {
  std::string out;
  AppendFrame(out, body);
  return out;
}

std::string FrameHeader(std::size_t length) {
  return "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

void AppendFrame(std::string& out, std::string_view body) {
  out += FrameHeader(body.size());
  out += body;
}

void AppendJsonString(std::string& out, std::string_view text) { AppendJsonString(out, "", text); }

void AppendJsonString(std::string& out, std::string_view lead, std::string_view text) {
  const std::size_t begin = out.size();
  out += '"';
  if ((!lead.empty() && !AppendAsciiEscaped(out, lead)) || !AppendAsciiEscaped(out, text)) {
    // A text beyond ASCII goes to the library, which checks its UTF-8 and
    // replaces what is not; the checker's own words are ASCII.
    out.resize(begin);
    const nlohmann::json whole = std::string(lead) + std::string(text);
    out += whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
}

std::string UriToPath(std::string_view uri, bool windows) {
  constexpr std::string_view kScheme = "file://";
  if (!StartsWithFolded(uri, kScheme)) return "";
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');  // after an authority, "localhost" or none
  if (slash == std::string_view::npos) return "";
  uri.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 &&
        HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // "/C:/a" names the drive C:.
  if (windows && path.starts_with('/') && StartsWithDrive(std::string_view(path).substr(1)))
    path.erase(0, 1);
  return path;
}

std::string PathToUri(std::string_view path, bool windows) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  const bool drive = windows && StartsWithDrive(path);
  if (drive) uri += '/';
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char ch = windows && path[i] == '\\' ? '/' : path[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("-._~/").find(ch) != std::string_view::npos ||
                       (drive && i == 1);
    if (plain) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string_view LineOf(std::string_view text, long long line) {
  std::size_t start = 0;
  for (long long i = 0; i < line; ++i) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return "";
    start = end + 1;
  }
  std::string_view rest = text.substr(start);
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  return rest;
}

std::size_t OffsetOf(std::string_view text, long long line, long long character) {
  std::size_t start = 0;
  for (long long i = 0; i < line; ++i) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return text.size();
    start = end + 1;
  }
  const std::string_view rest = LineOf(text.substr(start), 0);
  std::size_t at = 0;
  long long units = 0;
  while (at < rest.size() && units < character) {
    const int bytes = CharBytes(static_cast<unsigned char>(rest[at]));
    at += static_cast<std::size_t>(bytes);
    units += bytes == 4 ? 2 : 1;
  }
  return start + std::min(at, rest.size());
}

int Utf16Length(std::string_view bytes) {
  int units = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const int n = CharBytes(static_cast<unsigned char>(bytes[at]));
    at += static_cast<std::size_t>(n);
    units += n == 4 ? 2 : 1;
  }
  return units;
}

}  // namespace grindle::lsp
