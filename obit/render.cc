#include "obit/obit.h"

namespace obit {

// Placeholders until rendering lands.
const char* RenderObituary(std::string_view, std::string_view, std::string_view,
                           int, int, int, int) {
  State().ObitText[0] = '\0';
  return State().ObitText.data();
}
void ExpandSubstitutions(std::span<char>) {}

}  // namespace obit
