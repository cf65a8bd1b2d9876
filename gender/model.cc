#include "gender/model.h"

namespace gender {}  // namespace gender
