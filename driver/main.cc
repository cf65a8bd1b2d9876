// SPDX-License-Identifier: MIT
#include "driver/driver.h"

// Whatever RunTests returns becomes the exit status that callers see.
int main(int argc, char** argv) { return grindle::driver::RunTests(argc, argv); }
