// SPDX-License-Identifier: MIT
#include <cstdio>

#include "lsp/server.h"

int main() { return grindle::lsp::RunServer(stdin, stdout); }
