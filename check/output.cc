// SPDX-License-Identifier: MIT
// The diagnostics as compilers write them (one line each, for editors'
// error lists) and as SARIF 2.1.0 (for code scanning in CI).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "check/chars.h"
#include "check/check.h"
#include "check/internal.h"
#include "obit/version.h"

namespace grindle::check {
namespace {

constexpr char kVersion[] = GRINDLE_VERSION_STRING;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// path with every byte percent-encoded but the unreserved characters and
// '/' (RFC 3986): a ':' too, so that no relative reference reads as a scheme.
std::string PercentEncode(std::string_view path) {
  std::string uri;
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
      continue;
    }
    uri += '%';
    uri += kHexDigits[c >> 4];
    uri += kHexDigits[c & 15];
  }
  return uri;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The working folder as the base of relative URIs, "" when it is unknown.
std::string WorkingFolderUri() {
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  if (error || folder.empty()) return "";
  const char last = folder.back();
  const bool ended = last == '/' || (kWindowsPaths && last == '\\');
  return PathUri(ended ? folder : folder + '/');
}

// Each kind with what docs/checking.md says of it, as a code scanning page
// shows a rule: the line, the first paragraph, the whole section as help.
void WriteRules(std::FILE* out) {
  const std::vector<KindInfo>& kinds = Kinds();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const KindHelp help = HelpOf(kinds[k].Name);
    const std::string full = help.Summary.empty() ? kinds[k].Description : help.Summary;
    const std::string markdown = help.Markdown.empty() ? full : help.Markdown;
    std::fprintf(out,
                 "%s\n            {\"id\": %s, \"shortDescription\": {\"text\": %s},\n"
                 "             \"fullDescription\": {\"text\": %s},\n"
                 "             \"help\": {\"text\": %s, \"markdown\": %s},\n"
                 "             \"defaultConfiguration\": {\"level\": \"%s\"}}",
                 k == 0 ? "" : ",", JsonString(kinds[k].Name).c_str(),
                 JsonString(kinds[k].Description).c_str(), JsonString(full).c_str(),
                 JsonString(markdown).c_str(), JsonString(markdown).c_str(), kinds[k].Level);
  }
}

int RuleIndex(std::string_view kind) {
  const std::vector<KindInfo>& kinds = Kinds();
  for (std::size_t k = 0; k < kinds.size(); ++k)
    if (kind == kinds[k].Name) return static_cast<int>(k);
  return -1;
}

// {"uri": ...}: a relative path stands on the working folder, %SRCROOT%.
std::string ArtifactLocation(std::string_view path) {
  const std::string uri = PathUri(path);
  std::string location = "{\"uri\": " + JsonString(uri);
  if (!uri.starts_with("file:")) location += ", \"uriBaseId\": \"%SRCROOT%\"";
  return location + "}";
}

// The identity of a finding that survives lines moving: its kind, file and
// line's text, and which of the findings with those three it is.
std::string Fingerprint(const Diagnostic& d, std::unordered_map<std::uint64_t, int>& seen) {
  std::uint64_t hash = Fnv1a(d.Kind);
  hash = Fnv1a(std::string_view("\0", 1), hash);
  hash = Fnv1a(d.File, hash);
  for (int shift = 0; shift < 64; shift += 8)
    hash = Fnv1a(std::string(1, static_cast<char>(d.LineHash >> shift)), hash);
  char text[40];
  std::snprintf(text, sizeof text, "%016llx:%d", static_cast<unsigned long long>(hash),
                ++seen[hash]);
  return text;
}

void WriteResult(std::FILE* out, const Diagnostic& d, const std::string& fingerprint) {
  std::fprintf(out,
               "        {\"ruleId\": %s, \"ruleIndex\": %d, \"level\": \"%s\", "
               "\"message\": {\"text\": %s},\n"
               "         \"partialFingerprints\": {\"kindFileLineHash/v1\": \"%s\"},\n"
               "         \"locations\": [{\"physicalLocation\": {\"artifactLocation\": %s",
               JsonString(d.Kind).c_str(), RuleIndex(d.Kind), d.Level,
               JsonString(MessageOf(d)).c_str(), fingerprint.c_str(),
               ArtifactLocation(d.File).c_str());
  // SARIF lines start at 1; a finding about the whole file has no region.
  if (d.Line > 0)
    std::fprintf(out, ", \"region\": {\"startLine\": %d, \"startColumn\": %d, \"endColumn\": %d}",
                 d.Line, d.Column, d.Column + d.Length);
  std::fputs("}}]}", out);
}

// Whether the run checked every file, and a notification for each it could
// not read: a code scanning upload still gets a whole log.
void WriteInvocation(std::FILE* out, const std::vector<std::string>& unread) {
  std::fprintf(out, "      \"invocations\": [{\"executionSuccessful\": %s",
               unread.empty() ? "true" : "false");
  if (!unread.empty()) std::fputs(", \"toolExecutionNotifications\": [", out);
  for (std::size_t k = 0; k < unread.size(); ++k)
    std::fprintf(out,
                 "%s\n        {\"level\": \"error\", \"message\": {\"text\": %s},\n"
                 "         \"locations\": [{\"physicalLocation\": {\"artifactLocation\": %s}}]}",
                 k == 0 ? "" : ",",
                 JsonString("cannot read the definition file " + unread[k]).c_str(),
                 ArtifactLocation(unread[k]).c_str());
  std::fputs(unread.empty() ? "}],\n" : "]}],\n", out);
}

// Where relative URIs stand, when the working folder is known.
void WriteBase(std::FILE* out) {
  const std::string base = WorkingFolderUri();
  if (base.empty()) return;
  std::fprintf(out, "      \"originalUriBaseIds\": {\"%%SRCROOT%%\": {\"uri\": %s}},\n",
               JsonString(base).c_str());
}

// A character beyond ASCII as JSON writes it: UTF-16, in two escapes
// beyond the first 65536.
void AppendUnicodeEscape(std::string& json, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    AppendUnicodeEscape(json, 0xD800 + (c >> 10));
    AppendUnicodeEscape(json, 0xDC00 + (c & 0x3FF));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  json += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) json += kHex[(c >> shift) & 15];
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char32_t c : Characters(text)) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      json += static_cast<char>(c);
    } else {
      AppendUnicodeEscape(json, c);  // control characters, DEL and beyond ASCII
    }
  }
  return json + "\"";
}

std::string PathUri(std::string_view path, bool windows) {
  std::string slashed(path);
  if (windows) std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string_view p = slashed;
  if (windows && p.size() >= 3 && IsLetter(p[0]) && p[1] == ':' && p[2] == '/')
    return "file:///" + slashed.substr(0, 2) + PercentEncode(p.substr(2));  // C:/x
  if (windows && p.starts_with("//"))  // a share: //host/share/x
    return "file:" + PercentEncode(p);
  if (p.starts_with("/")) return "file://" + PercentEncode(p);
  return PercentEncode(p);
}

bool Fails(const std::vector<Diagnostic>& diagnostics, int failOn) {
  for (const Diagnostic& d : diagnostics) {
    const std::string_view level = d.Level;
    if (level == "error" && failOn != kFailOnNever) return true;
    if (level == "warning" && failOn == kFailOnWarning) return true;
  }
  return false;
}

std::string MessageOf(const Diagnostic& d) { return d.Lead + d.Message; }

bool FoundAnything(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics) {
    if (std::string_view(d.Level) != "note") return true;
  }
  return false;
}

void WriteGnu(std::FILE* out, const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics) {
    std::fputs(d.File.c_str(), out);
    if (d.Line > 0) std::fprintf(out, ":%d:%d", d.Line, d.Column);
    std::fprintf(out, ": %s: ", d.Level);
    std::fputs(d.Lead, out);
    std::fwrite(d.Message.data(), 1, d.Message.size(), out);
    std::fprintf(out, " [%s]\n", d.Kind);
  }
}

void WriteSarif(std::FILE* out, const std::vector<Diagnostic>& diagnostics,
                const std::vector<std::string>& unread) {
  std::fputs(
      "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n"
      "        \"driver\": {\n          \"name\": \"grindle-check\",\n",
      out);
  std::fprintf(out, "          \"version\": \"%s\",\n", kVersion);
  std::fputs("          \"rules\": [", out);
  WriteRules(out);
  std::fputs("\n          ]\n        }\n      },\n", out);
  WriteInvocation(out, unread);
  WriteBase(out);
  // Columns count characters, as Diagnostic::Column does.
  std::fputs("      \"columnKind\": \"unicodeCodePoints\",\n      \"results\": [", out);
  std::unordered_map<std::uint64_t, int> seen;
  for (std::size_t k = 0; k < diagnostics.size(); ++k) {
    std::fputs(k == 0 ? "\n" : ",\n", out);
    WriteResult(out, diagnostics[k], Fingerprint(diagnostics[k], seen));
  }
  std::fputs("\n      ]\n    }\n  ]\n}\n", out);
}

const char* Version() { return kVersion; }

}  // namespace grindle::check
