// SPDX-License-Identifier: MIT
#include "check/check.h"

int main(int argc, char** argv) { return check::RunCheck(argc, argv); }
