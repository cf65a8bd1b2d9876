#include "obit/obit.h"

namespace obit {}  // namespace obit
