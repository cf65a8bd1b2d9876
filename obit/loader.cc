#include "obit/obit.h"

namespace obit {

void LoadObitFile() {}  // placeholder until the loader lands

}  // namespace obit
