#include "obit/obit.h"

namespace obit {

// Placeholders until the checks land.
void CheckJoinMessage(std::string_view, int) {}
void CheckObitMessage(std::string_view, int) {}
void CheckSubstitutionRefs(std::string_view, int) {}
void CheckJoinSpecifiers(std::string_view, int) {}
void CheckObitSpecifiers(std::string_view, int) {}

}  // namespace obit
