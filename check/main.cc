// SPDX-License-Identifier: MIT
#include "check/check.h"

// Hands the command line to RunCheck, whose result is the exit status.
int main(int argc, char** argv) { return grindle::check::RunCheck(argc, argv); }
