#include "driver/driver.h"

namespace driver {

TestSelection& Selection() {
  static TestSelection selection;
  return selection;
}

int RunTests(int, char**) { return 0; }

}  // namespace driver
