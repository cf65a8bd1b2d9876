// SPDX-License-Identifier: MIT
#include <cstdio>

#include "lsp/server.h"

int main() { return lsp::RunServer(stdin, stdout); }
