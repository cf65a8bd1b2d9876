// The diagnostics as compilers write them (one line each, for editors'
// error lists) and as SARIF 2.1.0 (for code scanning in CI).
#include <cstdio>
#include <string>

#include "check/check.h"
#include "obit/version.h"

namespace check {
namespace {

constexpr char kVersion[] = GRINDLE_VERSION_STRING;

// A path as a relative URI reference: every byte outside the unreserved
// characters and '/' is percent-encoded.
std::string PathUri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
      continue;
    }
    uri += '%';
    uri += kHex[c >> 4];
    uri += kHex[c & 15];
  }
  return uri;
}

void WriteRules(std::FILE* out) {
  const std::vector<KindInfo>& kinds = Kinds();
  for (std::size_t k = 0; k < kinds.size(); ++k)
    std::fprintf(out, "%s\n            {\"id\": %s, \"shortDescription\": {\"text\": %s}}",
                 k == 0 ? "" : ",", JsonString(kinds[k].Name).c_str(),
                 JsonString(kinds[k].Description).c_str());
}

int RuleIndex(std::string_view kind) {
  const std::vector<KindInfo>& kinds = Kinds();
  for (std::size_t k = 0; k < kinds.size(); ++k)
    if (kind == kinds[k].Name) return static_cast<int>(k);
  return -1;
}

void WriteResult(std::FILE* out, const Diagnostic& d) {
  std::fprintf(out,
               "        {\"ruleId\": %s, \"ruleIndex\": %d, \"level\": \"%s\", "
               "\"message\": {\"text\": %s},\n"
               "         \"locations\": [{\"physicalLocation\": {\"artifactLocation\": "
               "{\"uri\": %s}",
               JsonString(d.Kind).c_str(), RuleIndex(d.Kind), d.Level,
               JsonString(d.Message).c_str(), JsonString(PathUri(d.File)).c_str());
  // SARIF lines start at 1; a finding about the whole file has no region.
  if (d.Line > 0) std::fprintf(out, ", \"region\": {\"startLine\": %d}", d.Line);
  std::fputs("}}]}", out);
}

}  // namespace

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      json += static_cast<char>(c);
    } else {
      // Control characters, DEL and the 8-bit half: the data files are not
      // UTF-8, so a byte is read as the Latin-1 character of that number.
      json += "\\u00";
      json += kHex[c >> 4];
      json += kHex[c & 15];
    }
  }
  return json + "\"";
}

bool FoundAnything(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics) {
    if (std::string_view(d.Level) != "note") return true;
  }
  return false;
}

void WriteGnu(std::FILE* out, const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics) {
    std::fputs(d.File.c_str(), out);
    if (d.Line > 0) std::fprintf(out, ":%d", d.Line);
    std::fprintf(out, ": %s: ", d.Level);
    std::fwrite(d.Message.data(), 1, d.Message.size(), out);
    std::fprintf(out, " [%s]\n", d.Kind);
  }
}

void WriteSarif(std::FILE* out, const std::vector<Diagnostic>& diagnostics) {
  std::fputs(
      "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n"
      "        \"driver\": {\n          \"name\": \"grindle-check\",\n",
      out);
  std::fprintf(out, "          \"version\": \"%s\",\n", kVersion);
  std::fputs("          \"rules\": [", out);
  WriteRules(out);
  std::fputs("\n          ]\n        }\n      },\n      \"results\": [", out);
  for (std::size_t k = 0; k < diagnostics.size(); ++k) {
    std::fputs(k == 0 ? "\n" : ",\n", out);
    WriteResult(out, diagnostics[k]);
  }
  std::fputs("\n      ]\n    }\n  ]\n}\n", out);
}

const char* Version() { return kVersion; }

}  // namespace check
