// SPDX-License-Identifier: MIT
// What only the whole loaded file shows: which selector answers each death
// of grindle's default run, the selectors that never answer one, fields read
// as wildcards, Substitutions nobody uses, and lines the engine splits.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "check/internal.h"
#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/match.h"

namespace grindle::check {
namespace {

// Whether a selector's killer type and weapon fit a weapon block: the
// engine's own test, with the other four fields made wildcards (asked of
// any cell of the block).
bool FitsBlock(const obit::Selector& selector, int killerType, int weapon) {
  obit::Selector probe;  // not a copy of the selector's table of messages
  probe.KillerType = selector.KillerType;
  probe.WeaponType = selector.WeaponType;
  const text::BlockCell c = text::CellAt(text::kFullBlock, 0);
  return obit::SelectorMatches(probe, killerType, c.KillerGender, c.VictimGender, weapon, c.Power,
                               c.BodyState) != 0;
}

// The blocks (killer type, weapon) of the default run that a selector
// with this killer type and weapon fits.
std::vector<int> FittingBlocks(const obit::Selector& selector,
                               const std::vector<std::pair<int, int>>& blocks) {
  std::vector<int> fitting;
  for (std::size_t b = 0; b < blocks.size(); ++b)
    if (FitsBlock(selector, blocks[b].first, blocks[b].second))
      fitting.push_back(static_cast<int>(b));
  return fitting;
}

// Per weapon block (killer type, weapon), the selectors that can fit it, in
// file order. Most selectors fit one block, so a death is tried on few.
// Selectors repeat a few pairs of killer type and weapon: each pair of the
// usual codes is asked of the engine once, for every block.
std::vector<std::vector<int>> CandidatesPerBlock(const std::vector<obit::Selector>& selectors,
                                                 const std::vector<std::pair<int, int>>& blocks) {
  constexpr int kKillers = 8, kWeapons = 128;
  std::vector<std::optional<std::vector<int>>> known(kKillers * kWeapons);
  std::vector<std::vector<int>> candidates(blocks.size());
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    const obit::Selector& s = selectors[i];
    const bool usual = s.KillerType >= 0 && s.KillerType < kKillers && s.WeaponType >= 0 &&
                       s.WeaponType < kWeapons;
    std::optional<std::vector<int>> once;
    std::optional<std::vector<int>>& fitting =
        usual ? known[s.KillerType * kWeapons + s.WeaponType] : once;
    if (!fitting) fitting = FittingBlocks(s, blocks);
    for (int b : *fitting) candidates[b].push_back(static_cast<int>(i));
  }
  return candidates;
}

// The blocks of the default run, then those only narrowed runs show.
std::vector<std::pair<int, int>> DefaultBlocks() {
  std::vector<std::pair<int, int>> blocks;  // killer type, weapon
  for (const text::DeathSection& section : text::DeathSections())
    for (int weapon : section.Weapons) blocks.emplace_back(section.KillerType, weapon);
  return blocks;
}
std::vector<std::pair<int, int>> NarrowedPairs() {
  std::vector<std::pair<int, int>> blocks;
  for (const NarrowedBlock& b : NarrowedBlocks()) blocks.emplace_back(b.KillerType, b.Weapon);
  return blocks;
}

// The deaths of a weapon block that one field of a selector accepts, one
// bit per cell (text::CellAt): the engine's own test of a probe with that
// field alone, every other field 0, which fits every death.
std::uint64_t FieldMask(int obit::Selector::*member, int code) {
  static_assert(text::kCellsPerBlock < 64,
                "a block fits one mask, below AcceptMasks' unknown mark");
  obit::Selector probe;
  probe.*member = code;
  std::uint64_t mask = 0;
  for (int index = 0; index < text::kCellsPerBlock; ++index) {
    const text::BlockCell c = text::CellAt(text::kFullBlock, index);
    if (obit::SelectorMatches(probe, text::killer::kAny, c.KillerGender, c.VictimGender,
                              text::weapon::kAny, c.Power, c.BodyState))
      mask |= std::uint64_t{1} << index;
  }
  return mask;
}

// Per selector, the deaths of a weapon block it accepts when it fits the
// block. The engine tests a death field by field, and a selector accepts it
// when every field does: the mask is that of its four fields within a block
// together, each asked of the engine once per usual code.
std::vector<std::uint64_t> AcceptMasks(const std::vector<obit::Selector>& selectors) {
  constexpr std::uint64_t kUnknown = ~std::uint64_t{0};  // no mask has every bit set
  constexpr int kCodes = 8;
  constexpr int obit::Selector::*kFields[] = {&obit::Selector::PowerType,
                                              &obit::Selector::KillerGender,
                                              &obit::Selector::VictimGender,
                                              &obit::Selector::BodyState};
  std::uint64_t known[std::size(kFields)][kCodes];
  for (auto& field : known) std::fill(std::begin(field), std::end(field), kUnknown);
  std::vector<std::uint64_t> masks;
  masks.reserve(selectors.size());
  for (const obit::Selector& s : selectors) {
    std::uint64_t mask = kUnknown;
    for (std::size_t f = 0; f < std::size(kFields); ++f) {
      const int code = s.*kFields[f];
      if (code < 0 || code >= kCodes) {
        mask &= FieldMask(kFields[f], code);
        continue;
      }
      if (known[f][code] == kUnknown) known[f][code] = FieldMask(kFields[f], code);
      mask &= known[f][code];
    }
    masks.push_back(mask);
  }
  return masks;
}

// The cells of a mask, lowest first.
template <typename Visit>
void ForEachCell(std::uint64_t mask, Visit visit) {
  for (; mask != 0; mask &= mask - 1) visit(std::countr_zero(mask));
}

// The selectors that answer deaths of a block, each with the cells it
// answers, in file order.
using Winners = std::vector<std::pair<int, std::uint64_t>>;

// For a selector with messages that answers nothing: the deaths of a block
// it accepts, and who answers them instead (a taker may come again from
// another block; FindCoverage keeps each once).
void FindTakers(int i, std::uint64_t mask, const Winners& winners, Coverage& coverage) {
  coverage.Accepted[i] += std::popcount(mask);
  // Winners answer disjoint cells, and earlier ones answer every cell of
  // mask, so the walk ends when no cell of mask is left.
  std::uint64_t left = mask;
  for (auto winner = winners.begin(); left != 0 && winner != winners.end(); ++winner) {
    const auto& [j, cells] = *winner;
    if ((cells & left) == 0) continue;
    left &= ~cells;
    // The same taker of the block before is kept once here already.
    std::vector<int>& takers = coverage.Takers[i];
    if (takers.empty() || takers.back() != j) takers.push_back(j);
  }
}

// Whether later names a value (no wildcard) in a field that s did not
// understand: it decides on what s's field was meant to decide.
bool NamesUnreadField(const obit::Selector& s, const obit::Selector& later) {
  for (const obit::SelectorField& f : obit::SelectorFields()) {
    const int laterCode = later.*f.Member;
    if (s.*f.Member == 0 && laterCode != 0 && laterCode != f.AnyCode) return true;
  }
  return false;
}

// For a selector with a field not understood that answers deaths of a
// block: how many of them would go, without it, to a later selector that
// names a value in such a field. A death that a later catch-all would take
// anyway is not counted: a readable field would not send it elsewhere.
void CountFromLater(const std::vector<obit::Selector>& selectors, int i, std::size_t block,
                    const std::vector<int>& candidates, const std::vector<std::uint64_t>& masks,
                    Coverage& coverage) {
  std::uint64_t left = 0;  // the cells i answers, not yet given to a later one
  ForEachCell(masks[i], [&](int cell) {
    if (coverage.Answers[block * text::kCellsPerBlock + cell] == i)
      left |= std::uint64_t{1} << cell;
  });
  for (int j : candidates) {
    if (j <= i || selectors[j].MessageCount() == 0 || (masks[j] & left) == 0) continue;
    if (NamesUnreadField(selectors[i], selectors[j]))
      coverage.FromLater[i] += std::popcount(masks[j] & left);
    left &= ~masks[j];
  }
}

// For a selector without messages: who answers the deaths of a block it
// accepts, and how many nobody answers.
void FindSilentTakers(int i, std::size_t block, std::uint64_t mask, Coverage& coverage) {
  coverage.Accepted[i] += std::popcount(mask);
  ForEachCell(mask, [&](int cell) {
    const int taker = coverage.Answers[block * text::kCellsPerBlock + cell];
    if (taker < 0) {
      ++coverage.Unanswered[i];
    } else if (coverage.Takers[i].empty() || coverage.Takers[i].back() != taker) {
      coverage.Takers[i].push_back(taker);
    }
  });
}

bool HasUnreadField(const obit::Selector& s) {
  const std::span<const obit::SelectorField> fields = obit::SelectorFields();
  return std::any_of(fields.begin(), fields.end(),
                     [&s](const obit::SelectorField& f) { return s.*f.Member == 0; });
}

// As ChooseObituary walks the selectors for each death of a block: the
// first that accepts it and has messages answers it. answers holds
// text::kCellsPerBlock deaths per block; won counts per selector.
Winners AnswerBlock(const std::vector<obit::Selector>& selectors, std::size_t block,
                    const std::vector<int>& candidates, const std::vector<std::uint64_t>& masks,
                    std::vector<int>& answers, std::vector<int>& won) {
  Winners winners;
  std::uint64_t answered = 0;
  for (int i : candidates) {
    if (selectors[i].MessageCount() == 0) continue;  // passed over
    const std::uint64_t wins = masks[i] & ~answered;
    answered |= masks[i];
    if (wins == 0) continue;
    winners.emplace_back(i, wins);
    won[i] += std::popcount(wins);
    ForEachCell(wins, [&](int cell) { answers[block * text::kCellsPerBlock + cell] = i; });
  }
  return winners;
}

// The rarer questions, asked only of the selectors they concern.
void FindTakersAndLater(const std::vector<obit::Selector>& selectors,
                        const std::vector<std::vector<int>>& candidates,
                        const std::vector<std::uint64_t>& masks,
                        const std::vector<Winners>& winners, Coverage& coverage) {
  for (std::size_t block = 0; block < candidates.size(); ++block) {
    for (int i : candidates[block]) {
      if (selectors[i].MessageCount() == 0) {
        FindSilentTakers(i, block, masks[i], coverage);
        continue;
      }
      if (coverage.Won[i] == 0) FindTakers(i, masks[i], winners[block], coverage);
      if (coverage.Won[i] > 0 && HasUnreadField(selectors[i]))
        CountFromLater(selectors, i, block, candidates[block], masks, coverage);
    }
  }
}

// What a list of count selectors' lines follows.
const char* LineListWords(std::size_t count) {
  return count == 1 ? "the selector at line " : "the selectors at lines ";
}

// "3, 7", naming at most kListed lines.
void AppendLines(const std::vector<obit::Selector>& selectors, std::string& list,
                 const std::vector<int>& indices, const Source& source) {
  constexpr std::size_t kListed = 8;
  for (std::size_t k = 0; k < indices.size() && k < kListed; ++k) {
    if (k > 0) list += ", ";
    list += std::to_string(source.ToPhysical(selectors[indices[k]].Line));
  }
  if (indices.size() > kListed)
    list += " and " + std::to_string(indices.size() - kListed) + " more";
}

// "the selectors at lines 3, 7".
void AppendLineList(const std::vector<obit::Selector>& selectors, std::string& list,
                    const std::vector<int>& indices, const Source& source) {
  list += LineListWords(indices.size());
  AppendLines(selectors, list, indices, source);
}

// The words an unreachable selector's message begins with, for the lines
// of takers that follow them (none: it accepts no death), made once: a file
// where nearly every selector is unreachable has tens of thousands of these
// findings, and each then keeps only its lines, most too short to need room
// of their own.
const char* NeverChosenLead(const std::vector<int>* takers) {
  static const std::string kNeverChosen = "selector never chosen by any run of grindle: ";
  static const std::string kNone = kNeverChosen + "it accepts no death of the default run";
  static const std::string kGoesTo =
      kNeverChosen + "every death of the default run it accepts goes to ";
  static const std::string kToOne = kGoesTo + LineListWords(1);
  static const std::string kToMany = kGoesTo + LineListWords(2);
  if (!takers) return kNone.c_str();
  return takers->size() == 1 ? kToOne.c_str() : kToMany.c_str();
}

// What the check knows of the Substitution the engine finds by a name: the
// first defined of that name. Each is the engine's own record, found by the
// engine's own lookup, so that a file of thousands of definitions and copies
// is checked in linear time without a table of names beside the engine's.
struct NameUse {
  int FirstDefinition = 0;  // the engine line of the first '[' line defining it
  int LastCopy = 0;         // the engine line of the last [name] line copying it; 0: none
  bool Referenced = false;  // a template refers to it
  // Found by lookups, and neither copied below its definition nor referenced.
  bool Pending() const { return LastCopy < FirstDefinition && !Referenced; }
};
using NameTable = std::unordered_map<const obit::Substitution*, NameUse>;

// The engine makes one Substitution per '[' line of the scan, in file
// order; calls visit with each line and its Substitution.
template <typename Visit>
void ForEachDefinition(const obit::ObitState& st, const Source& source, Visit visit) {
  const obit::Substitution* made = st.SubstitutionList;
  for (std::size_t i = 0; made && i < source.Definitions.size(); ++i, made = made->Next)
    visit(source.Definitions[i], made);
}

// Of the Substitutions, those the engine finds by their names: the first of
// each name. The copies are looked up first: what a lookup finds is the
// first of its name, so a Substitution a copy found needs no lookup of its
// own to tell it from a later one of the same name.
NameTable MakeNameTable(const obit::ObitState& st, const Source& source) {
  NameTable names;
  names.reserve(source.Definitions.size());
  for (const BracketLine& copy : source.Copies) {
    if (const obit::Substitution* found = obit::FindSubstitution(st, copy.Name)) {
      NameUse& use = names[found];
      use.LastCopy = std::max(use.LastCopy, copy.Line);
    }
  }
  ForEachDefinition(st, source, [&](const BracketLine& definition, const obit::Substitution* s) {
    if (const auto copied = names.find(s); copied != names.end()) {
      copied->second.FirstDefinition = definition.Line;
    } else if (obit::FindSubstitution(st, definition.Name) == s) {
      names[s].FirstDefinition = definition.Line;
    }
  });
  return names;
}

// Marks the Substitutions that the %name% references of text name, read as
// rendering reads them: a reference that rendering cannot fill (no
// Substitution of that name with entries) is text, and its closing '%' may
// open the next one.
void MarkReferences(const obit::ObitState& st, std::string_view text, NameTable& names,
                    std::size_t& left) {
  obit::TemplateScanner scan(text, obit::kReferencesAsRendered);
  obit::TemplatePiece piece;
  while (left > 0 && scan.Next(piece)) {
    if (piece.Kind != obit::kReferencePiece) continue;
    const obit::Substitution* found = obit::FindSubstitution(st, piece.Name);
    if (!found || found->EntryCount() == 0) {
      scan.Decline();
      continue;
    }
    if (const auto use = names.find(found); use != names.end() && use->second.Pending()) {
      use->second.Referenced = true;
      --left;
    }
  }
}

// Walks every template of the loaded state, until every pending name is
// found used.
void MarkReferenced(const obit::ObitState& st, NameTable& names) {
  std::size_t left = std::count_if(names.begin(), names.end(),
                                   [](const auto& entry) { return entry.second.Pending(); });
  const auto mark = [&](const auto& templates) {
    for (std::string_view m : templates) {
      if (left == 0) return;
      MarkReferences(st, m, names, left);
    }
  };
  for (const obit::Selector& s : st.Selectors) mark(obit::SelectorMessages(st, s));
  mark(st.ConnectMessages);
  mark(st.DisconnectMessages);
}

// Who answers the deaths that only narrowed runs show.
void AnswerNarrowed(const std::vector<obit::Selector>& selectors,
                    const std::vector<std::uint64_t>& masks, Coverage& coverage) {
  const std::size_t count = NarrowedBlocks().size();
  coverage.NarrowedAnswers.assign(count * text::kCellsPerBlock, -1);
  coverage.NarrowedWon.assign(selectors.size(), 0);
  coverage.NarrowedBlockOf.assign(selectors.size(), -1);
  const std::vector<std::vector<int>> candidates = CandidatesPerBlock(selectors, NarrowedPairs());
  for (std::size_t block = 0; block < count; ++block) {
    for (const auto& [i, cells] : AnswerBlock(selectors, block, candidates[block], masks,
                                              coverage.NarrowedAnswers, coverage.NarrowedWon))
      if (coverage.NarrowedBlockOf[i] < 0) coverage.NarrowedBlockOf[i] = static_cast<int>(block);
  }
}

}  // namespace

Coverage FindCoverage(const obit::ObitState& st) {
  const std::vector<obit::Selector>& selectors = st.Selectors;
  Coverage coverage;
  coverage.Accepted.assign(selectors.size(), 0);
  coverage.Won.assign(selectors.size(), 0);
  coverage.FromLater.assign(selectors.size(), 0);
  coverage.Unanswered.assign(selectors.size(), 0);
  coverage.Takers.assign(selectors.size(), {});
  coverage.Answers.assign(DefaultRun().size(), -1);
  const std::vector<std::uint64_t> masks = AcceptMasks(selectors);
  const std::vector<std::vector<int>> candidates = CandidatesPerBlock(selectors, DefaultBlocks());
  std::vector<Winners> winners;
  for (std::size_t block = 0; block < candidates.size(); ++block)
    winners.push_back(
        AnswerBlock(selectors, block, candidates[block], masks, coverage.Answers, coverage.Won));
  FindTakersAndLater(selectors, candidates, masks, winners, coverage);
  for (std::vector<int>& takers : coverage.Takers) {
    std::sort(takers.begin(), takers.end());
    takers.erase(std::unique(takers.begin(), takers.end()), takers.end());
  }
  AnswerNarrowed(selectors, masks, coverage);
  return coverage;
}

void FindUnreachable(const obit::ObitState& st, const Coverage& coverage, const Source& source,
                     const std::string& file, std::vector<Diagnostic>& out) {
  const std::vector<obit::Selector>& selectors = st.Selectors;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    if (selectors[i].MessageCount() == 0 || coverage.Won[i] > 0) continue;
    const int line = source.ToPhysical(selectors[i].Line);
    if (const int block = coverage.NarrowedBlockOf[i]; block >= 0) {
      out.push_back({file, line, "note", "narrowed-run-only",
                     "no death of the default run reaches this selector, but '" +
                         NarrowedRun(NarrowedBlocks()[block]) + "' shows its messages (" +
                         Counted(coverage.NarrowedWon[i], "death") +
                         " of narrowed runs answered)"});
      continue;
    }
    Diagnostic& d = out.emplace_back(Diagnostic{file, line, "warning", "unreachable-selector", {}});
    const std::vector<int>* takers = coverage.Accepted[i] == 0 ? nullptr : &coverage.Takers[i];
    d.Lead = NeverChosenLead(takers);
    if (takers) AppendLines(selectors, d.Message, *takers, source);
  }
}

void FindSilentSelectors(const obit::ObitState& st, const Coverage& coverage, const Source& source,
                         const std::string& file, std::vector<Diagnostic>& out) {
  const std::vector<obit::Selector>& selectors = st.Selectors;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    if (selectors[i].MessageCount() > 0) continue;
    std::string message = "selector without messages: the engine passes over it";
    const int accepted = coverage.Accepted[i], unanswered = coverage.Unanswered[i];
    if (accepted == 0) {
      message += ", and it accepts no death of the default run";
    } else if (unanswered < accepted) {
      message += ", so the " + Counted(accepted, "death") + " of the default run it accepts " +
                 (accepted == 1 ? "goes" : "go") + " to ";
      AppendLineList(selectors, message, coverage.Takers[i], source);
      if (unanswered > 0) message += ", and " + std::to_string(unanswered) + " to none";
    } else {
      message += ", so no selector answers the " + Counted(accepted, "death") +
                 " of the default run it accepts";
    }
    out.push_back({file, source.ToPhysical(selectors[i].Line), "warning",
                   "selector-without-messages", message});
  }
}

std::string UnreadFieldNames(const obit::Selector& s) {
  std::string names;
  for (const obit::SelectorField& f : obit::SelectorFields())
    if (s.*f.Member == 0) names += (names.empty() ? "" : ", ") + std::string(f.Label);
  return names;
}

void FindUnreadFields(const obit::ObitState& st, const Coverage& coverage, const Source& source,
                      const std::string& file, std::vector<Diagnostic>& out) {
  const std::vector<obit::Selector>& selectors = st.Selectors;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    const obit::Selector& s = selectors[i];
    if (s.MessageCount() == 0) continue;  // answers nothing, so takes nothing
    const std::string names = UnreadFieldNames(s);
    // Taking no death meant for a later selector, the field hides nothing
    // beyond what its selector-field error says.
    if (names.empty() || coverage.FromLater[i] == 0) continue;
    out.push_back(
        {file, source.ToPhysical(s.Line), "warning", "field-accepts-all",
         names + " not understood, so it accepts every value: the selector takes " +
             Counted(coverage.FromLater[i], "death") +
             " of the default run that a later selector naming such a value would answer"});
  }
}

void FindUnusedSubstitutions(const obit::ObitState& st, const Source& source,
                             const std::string& file, std::vector<Diagnostic>& out) {
  // A later Substitution of a name already defined is never found; of the
  // first ones, those no [name] line copies wait for a reference.
  NameTable names = MakeNameTable(st, source);
  MarkReferenced(st, names);
  ForEachDefinition(st, source, [&](const BracketLine& definition, const obit::Substitution* s) {
    const auto use = names.find(s);
    if (use != names.end() && !use->second.Pending()) return;  // used: nothing to say
    const int line = source.ToPhysical(definition.Line);
    const std::string shown(definition.Name);
    if (use == names.end()) {
      out.push_back({file, line, "warning", "unused-substitution",
                     "Substitution '" + shown +
                         "' is never used: one of the same name above is always found first"});
    } else {
      out.push_back({file, line, "warning", "unused-substitution",
                     "Substitution '" + shown + "' is never used: no template refers to %" + shown +
                         "% and no [" + shown + "] line copies it"});
    }
  });
}

void ReportLongLines(const Source& source, const std::string& file, std::vector<Diagnostic>& out) {
  for (const LongLine& line : source.LongLines) {
    const std::size_t extra = line.Pieces.size() - 1;
    std::string message = "line of " + std::to_string(line.Length) +
                          " characters: the engine reads it as " +
                          std::to_string(line.Pieces.size()) + " lines, ";
    for (std::size_t k = 0; k < line.Pieces.size(); ++k)
      message += (k == 0 ? "" : k + 1 == line.Pieces.size() ? " and " : ", ") + line.Pieces[k];
    message += "; grindle's report numbers every later line " + std::to_string(extra) + " higher";
    out.push_back({file, line.Line, "warning", "long-line", message});
  }
}

void ReportWelcomeJoins(const Source& source, const std::string& file,
                        std::vector<Diagnostic>& out) {
  int last = 0;  // one finding per editor line, for its first token
  for (const WelcomeJoinLine& join : source.WelcomeJoins) {
    const int line = source.ToPhysical(join.Line);
    if (line == last) continue;
    last = line;
    const std::string token(join.Token);
    Diagnostic& d = out.emplace_back(Diagnostic{
        file, line, "warning", "join-line-in-welcome",
        "the welcome text holds '" + token +
            "', which only a join or leave template fills: is the ':Connect' or "
            "':Disconnect' line above it lost?"});
    d.Offset = static_cast<int>(join.Offset);
    d.Bytes = static_cast<int>(token.size());
  }
}

}  // namespace grindle::check
