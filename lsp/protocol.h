// SPDX-License-Identifier: MIT
// The wire of the Language Server Protocol: messages framed by a
// Content-Length header, file URIs, and positions counted in UTF-16 code
// units as the protocol counts them.
#ifndef GRINDLE_LSP_PROTOCOL_H_
#define GRINDLE_LSP_PROTOCOL_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"

namespace grindle::lsp {

// The largest message body read; a longer one is skipped, with an error.
inline constexpr std::size_t kMaxBody = 64u << 20;

enum ReadStatus : int {
  kMessageRead,  // body holds one message
  kBadFrame,     // headers without a usable Content-Length, or a body too long; skipped
  kInputEnded,
};

// Reads one message from in: header lines up to an empty line, then as many
// bytes as Content-Length says.
ReadStatus ReadMessage(std::FILE* in, std::string& body);

// The frame of one message body: its header and the body.
std::string Frame(std::string_view body);
// The same, appended to out.
void AppendFrame(std::string& out, std::string_view body);
// The header alone, of a body of length bytes.
std::string FrameHeader(std::size_t length);

// Appends text as a JSON string, quotes included, byte for byte as
// nlohmann-json dumps it (UTF-8 kept, invalid bytes replaced): the one
// place that escapes the strings of the JSON texts the server writes
// itself, which are built as text because a tree of values for thousands
// of findings would cost more than checking the file.
void AppendJsonString(std::string& out, std::string_view text);
// The same for a text in two pieces, lead and then text, as one string.
void AppendJsonString(std::string& out, std::string_view lead, std::string_view text);

// Whether paths are Windows paths here, as the checker reads them.
using check::kWindowsPaths;

// The path of a file: URI ("file:///a%20b" -> "/a b"; on Windows
// "file:///C%3A/a" -> "C:/a"), or "" for any other.
std::string UriToPath(std::string_view uri, bool windows = kWindowsPaths);
// The file: URI of an absolute path ("C:\\a" on Windows: "file:///C:/a").
std::string PathToUri(std::string_view path, bool windows = kWindowsPaths);

// The byte offset in text of a (line, character) position, characters in
// UTF-16 code units; a position beyond a line's end is its end, beyond the
// text the text's end. Lines end at "\n" (a "\r" before it belongs to the end).
std::size_t OffsetOf(std::string_view text, long long line, long long character);

// The text of line (0-based), without its line end; "" beyond the text.
std::string_view LineOf(std::string_view text, long long line);

// The UTF-16 length of the first bytes of a line.
int Utf16Length(std::string_view bytes);

}  // namespace grindle::lsp

#endif  // GRINDLE_LSP_PROTOCOL_H_
