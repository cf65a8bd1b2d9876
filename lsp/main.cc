// SPDX-License-Identifier: MIT
#include <cstdio>

#include "lsp/server.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main() {
#ifdef _WIN32
  // The protocol counts bytes: text mode would read "\r\n" as one and
  // write every "\n" of a header as "\r\n".
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return grindle::lsp::RunServer(stdin, stdout);
}
