// SPDX-License-Identifier: MIT
// The kind of each problem code: its name where a tool shows it and what it
// means. Read by grindle-check and the C interface.
#include "obit/obit.h"

namespace grindle::obit {
namespace {

// One row per code, in the order of the codes.
constexpr ProblemKind kKinds[] = {
    {kDefinitionFileMissing, "definition-file-missing", "There is no definition file."},
    {kSettingsFileMissing, "settings-file-missing",
     "Varnook.ini could not be read; every setting has its default."},
    {kSettingBelowMinimum, "setting-below-minimum",
     "A setting below its minimum was raised to the minimum."},
    {kWelcomeWithoutSeconds, "welcome-without-seconds",
     "A Welcome command without seconds lasts the default 5."},
    {kUnknownCommandLine, "unknown-command", "A ':' line that names no command."},
    {kStrayLine, "stray-line", "A content line where a command was expected; it is ignored."},
    {kSelectorField, "selector-field",
     "A selector field that is not understood; it matches every value."},
    {kUnknownSubstitution, "unknown-substitution",
     "A [name] line under a selector naming no Substitution above it."},
    {kTooManyMessages, "too-many-messages",
     "A selector has more templates than MaxObitMessages; the rest is lost."},
    {kTooManyJoinMessages, "too-many-join-messages",
     "More join or leave templates than MaxConnectMessages."},
    {kWelcomeTooLong, "welcome-too-long", "The welcome text is longer than 1023 characters."},
    {kEntryWithoutSubstitution, "entry-without-substitution",
     "A Substitutions entry before any [name] line."},
    {kTooManyEntries, "too-many-entries",
     "A Substitution has more entries than MaxObitMessages."},
    {kTooManySelectors, "too-many-selectors",
     "The selector table is full; the rest of the file is not read."},
    {kUnknownSpecifier, "unknown-specifier",
     "A '$' specifier that this kind of template does not know."},
    {kUndefinedSubstitution, "undefined-substitution",
     "A %name% reference to no Substitution defined above it."},
    {kUnclosedSubstitution, "unclosed-substitution", "A '%' that is never closed."},
    {kDefinitionFileUnreadable, "definition-file-unreadable",
     "The definition file is there but could not be read (a folder, no permission)."},
};

// Proves that row i holds code i, which lets ProblemKindName use a code as an index into kKinds
// without searching.
constexpr bool KindsInCodeOrder() {
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    if (kKinds[i].Code != static_cast<int>(i)) return false;
  // The loop alone would accept a table that is too short: with the row of the last code left out,
  // the remaining rows still sit at their own index. Comparing the sizes closes that gap.
  return std::size(kKinds) == kProblemCodeCount;
}
// A row out of place or a code without a row stops the build, so a new code and its row have to be
// added together, at the same position.
static_assert(KindsInCodeOrder(), "one kind per problem code, in code order");

}  // namespace

// The span views the static table itself, so it stays valid for the whole run and callers need not
// copy it.
std::span<const ProblemKind> ProblemKinds() { return kKinds; }

// Gives an empty string, not null, for a number that is no code, so the result can be printed or
// compared directly. The names are string literals and need no freeing.
const char* ProblemKindName(int code) {
  // Both bounds are tested before the index is used. kProblemCodeCount is one past the last row
  // and already gives "".
  return code >= 0 && code < kProblemCodeCount ? kKinds[code].Name : "";
}

}  // namespace grindle::obit
