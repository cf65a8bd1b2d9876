// Player model genders for the host server.
#ifndef GRINDLE_GENDER_MODEL_H_
#define GRINDLE_GENDER_MODEL_H_

namespace gender {}  // namespace gender

#endif  // GRINDLE_GENDER_MODEL_H_
