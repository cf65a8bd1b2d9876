#include "obit/obit.h"

namespace obit {

// Placeholders until selector choice lands.
int SelectorMatches(const Selector&, int, int, int, int, int, int) { return 0; }
const char* ChooseObituary(std::string_view, std::string_view, int, int, int,
                           int, int, int) {
  return "*** ERROR: unrecognized death.\n";
}
int ReportObituary(std::string_view, std::string_view, int, int, int, int, int,
                   int) {
  return 1;
}

}  // namespace obit
