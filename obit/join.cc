#include "obit/obit.h"

namespace obit {

// Placeholders until join rendering lands.
void RenderJoinMessage(JoinBuffer& templateBuffer, JoinBuffer& output,
                       std::string_view, int) {
  output = templateBuffer;
}
int ReplaceAll(std::span<char>, std::string_view, std::string_view,
               std::string_view, int) {
  return -1;
}

}  // namespace obit
