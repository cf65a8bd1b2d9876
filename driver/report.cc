#include "driver/driver.h"

namespace driver {}  // namespace driver
