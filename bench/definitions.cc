// SPDX-License-Identifier: MIT
#include "bench/definitions.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "obit/loader.h"  // the in-memory loader entry; the only include of it here
#include "obit/obit.h"

namespace grindle::bench {
namespace {

// Every choice below is a fixed function of the block and line number: the
// same size always gives the same file, and the engine's random sequence is
// left to the engine.
template <typename T, std::size_t N>
const T& Pick(const T (&list)[N], int i) {
  // The modulo lets callers pass a block number that keeps growing: with three entries, index 7
  // gives entry 1.
  return list[static_cast<std::size_t>(i) % N];
}

// Messages, tails and join lines use these names between percent signs, and kCopies names the
// three *_lines groups, so renaming a group means changing its users as well. PreambleLines counts
// the newlines, so lines can be added freely.
constexpr const char* kSubstitutionSection =
    ":Substitutions\n"
    "[splat]\nsplattered\nspread thin\nredecorated the walls with\nscattered\n"
    "painted the floor with\nturned into confetti\n"
    "\n"
    "[ouch]\nOuch.\nThat had to hurt.\nMessy.\nSomeone call a medic.\nOof.\n"
    "\n"
    "[limb]\nleft leg\nright arm\nhead\nspleen\ndignity\nlast hope\n"
    "\n"
    "[place]\nthe next room\norbit\nthe lava pit\na nearby tree\nthe scoreboard\n"
    "\n"
    "[taunt]\nbetter luck next time\nthat's gotta sting\nGG\ntry aiming\n"
    "\n"
    "[speed]\nat full speed\nwithout looking\nin slow motion\nwith a grin\n"
    "\n"
    "[rail_lines]\n$V was railed by $K.\n$K drew a straight line through $V.\n"
    "$V got a slug-shaped hole from $K's railgun.\n"
    "\n"
    "[lava_lines]\n$V did a backflip into the lava.\n$V tried to swim in lava.\n"
    "$V turned into a crispy snack.\n"
    "\n"
    "[frag_lines]\n<b>$K</b> fragged $V %speed%.\n$V was no match for $K's $Qaim.\n"
    "$K sent $V to the respawn queue.\n$V will remember $K for this.\n"
    "\n";

constexpr const char* kJoinSections =
    ":Welcome 6\n"
    "Welcome to the Rusty Anvil!\n"
    "Be nice, frag hard, and watch out for the lava.\n"
    "\n"
    ":Connect\n"
    "<b>$N</b> entered the game\n"
    "$N walks in and cracks $HIS knuckles\n"
    "$N has arrived. Hide the rockets from $HIM.\n"
    "$N is here, and $SHE brought snacks\n"
    "$N joined, %taunt%\n"
    "\n"
    ":Disconnect\n"
    "$N left the game\n"
    "$N rage-quit. %ouch%\n"
    "$N went home to console $HERSELF\n"
    "\n";

constexpr const char* kEnemyWeapons[] = {
    "blaster",   "shotgun",    "super",     "machinegun", "chaingun", "grenade", "g_splash",
    "hand",      "hg_splash",  "hg_held",   "rocket",     "r_splash", "hyper",   "railgun",
    "bfg_laser", "bfg_effect", "bfg_blast", "telefrag",   "weapon",   "suicide", "*"};
constexpr const char* kSuicideWeapons[] = {"rocket", "r_splash",  "grenade",   "g_splash",
                                           "hand",   "hg_splash", "bfg_blast", "suicide"};
constexpr const char* kEnvironments[] = {"lava",  "slime", "water", "fall", "squish",
                                         "touch", "exit",  "laser", "env"};
constexpr const char* kPowers[] = {"*", "Quad", "Normal"};
constexpr const char* kGenders[] = {"*", "Male", "Female", "Neuter"};
constexpr const char* kBodies[] = {"*", "Normal", "Gib", "Mega"};

constexpr const char* kMessages[] = {
    "$V was blasted by $K",
    "$K tickled $V to death with $HISK blaster",
    "$V ate $K's $Qbuckshot and %splat% the corridor",
    "<b>$K</b> %splat% $V all over %place%",
    "$V caught $K's $Qrocket with $HISV %limb%",
    "$K showed $V where $SHEK keeps the big guns",
    "$V was $G by $K. %ouch%",
    "$V didn't see $K coming, and neither did $HISV %limb%",
    "$K made $V regret ever crossing $HIMK",
    "$V tripped over $HISV own feet %speed% and $K finished the job",
    "$Q$K fragged $V, %taunt%",
    "$V blew $HERSELFV up",
    "$V should have stayed away from $K; now $SHEV is $G",
    "<b>$V</b> was sent to %place% by $K",
    "$K pointed, $V exploded. %ouch%",
    "$V got $G",
    "$K taught $V a lesson $SHEV won't forget",
    "$V found out what $K's $Qhyperblaster does to $HIMV",
    "$K laughed as $V flew into %place% in pieces",
    "$V was turned into a fine red mist by $K %speed%",
};

// Two of the six entries are empty, so a third of the index values leave the message without a
// tail.
constexpr const char* kTails[] = {
    "",
    "",
    " -- %taunt%",
    " while the crowd watched in silence",
    ". <b>Brutal.</b>",
    " and $K didn't even blink",
};

constexpr const char* kCopies[] = {"[rail_lines]", "[lava_lines]", "[frag_lines]"};

// Lines of everything before the first selector block.
int PreambleLines() {
  // Must equal the number of lines in the header literal of Preamble, its closing blank line
  // included; the two sections are counted from their text instead.
  int lines = 6;  // the commented header
  for (const char* p = kSubstitutionSection; *p; ++p) lines += *p == '\n';
  for (const char* p = kJoinSections; *p; ++p) lines += *p == '\n';
  return lines;
}

// A selector line for block i: enemy kills most often, then suicides and
// environment deaths, with every power, gender and body state in turn.
std::string SelectorLine(int i) {
  // The fields advance at different rates because each divides i by its own number. Block 33 has
  // 33 % 5 = 3, so it is a Self line with weapon 33 / 5 = 6, and comes out as ": Self bfg_blast
  // Quad Neuter Neuter Gib".
  std::string line = ": ";
  switch (i % 5) {
    case 0:
    case 1:
    case 2:
      line += "Enemy ";
      // Numbers the enemy blocks without gaps: blocks 0, 1, 2 take weapons 0, 1, 2, and blocks 5,
      // 6, 7 take 3, 4, 5.
      line += Pick(kEnemyWeapons, i / 5 * 3 + i % 5);
      break;
    case 3:
      line += "Self ";
      line += Pick(kSuicideWeapons, i / 5);
      break;
    default:
      line += "World ";
      line += Pick(kEnvironments, i / 5);
      break;
  }
  line += ' ';
  line += Pick(kPowers, i / 7);
  line += ' ';
  line += Pick(kGenders, i / 3);
  line += ' ';
  line += Pick(kGenders, i / 11);
  line += ' ';
  line += Pick(kBodies, i / 13);
  return line;
}

// The lines of one selector block, and how many there are.
int AppendBlock(std::string& out, int i) {
  // The returned count must match the newlines appended, since MakeDefinitions and SelectorsFor
  // stop by it. Block 3 gives 8: one selector, 2 + 3 messages, one copy line and the closing blank
  // line.
  int lines = 0;
  if (i % 4 == 0) {
    out += "# --- deaths of group " + std::to_string(i / 4) + " ---\n";
    ++lines;
  }
  out += SelectorLine(i);
  out += '\n';
  ++lines;
  const int messages = 2 + i % 6;
  for (int j = 0; j < messages; ++j) {
    // A block has at most seven messages, and steps of 3 through the twenty texts do not meet the
    // same one twice in that span.
    out += Pick(kMessages, i * 7 + j * 3);
    out += Pick(kTails, i + j * 5);
    out += '\n';
  }
  lines += messages;
  // Blocks 3, 10 and 17 copy the first, second and third group of kCopies, then the cycle repeats.
  if (i % 7 == 3) {
    out += Pick(kCopies, i / 7);
    out += '\n';
    ++lines;
  }
  out += '\n';
  return lines + 1;
}

std::string Preamble() {
  std::string out =
      "# Obits.txt -- obituaries of a busy server.\n"
      "#\n"
      "# Substitutions first, so that every message below may use them;\n"
      "# then the welcome text, join and leave lines, and the selectors,\n"
      "# specific ones before general ones.\n"
      "\n";
  out += kSubstitutionSection;
  out += kJoinSections;
  return out;
}

}  // namespace

// Blocks are written whole, so the result can run past the requested number of lines. A request no
// longer than the preamble gives the preamble alone, without selectors.
std::string MakeDefinitions(int lines) {
  std::string out = Preamble();
  int written = PreambleLines();
  for (int i = 0; written < lines; ++i) written += AppendBlock(out, i);
  return out;
}

// Runs the same loop as MakeDefinitions and counts blocks, each of which holds one selector line.
// The two loops must stay in step, or settings derived from this count no longer fit the generated
// file.
int SelectorsFor(int lines) {
  std::string scratch;
  int written = PreambleLines();
  int i = 0;
  for (; written < lines; ++i) written += AppendBlock(scratch, i);
  return i;
}

// Defines word0, word1 and so on with two values each, then uses each name in one message. A new
// selector starts after every kReferencesPerSelector messages, so selectors grow in number rather
// than in length.
std::string MakeSubstitutionDefinitions(int substitutions) {
  std::string out = ":Substitutions\n";
  for (int i = 0; i < substitutions; ++i) {
    const std::string n = std::to_string(i);
    out += "[word" + n + "]\nfirst word " + n + "\nsecond word " + n + "\n\n";
  }
  for (int i = 0; i < substitutions; ++i) {
    if (i % kReferencesPerSelector == 0) out += "\n: Enemy * * * * *\n";
    out += "$V met %word" + std::to_string(i) + "% of $K\n";
  }
  return out;
}

// Here the values are whole messages, because a line holding only [wordN] stands for complete
// lines and not for a word inside one. With two values per name, a full selector receives 2 *
// kReferencesPerSelector messages.
std::string MakeCopyDefinitions(int substitutions) {
  std::string out = ":Substitutions\n";
  for (int i = 0; i < substitutions; ++i) {
    const std::string n = std::to_string(i);
    out += "[word" + n + "]\n$V met first word " + n + " of $K\n$K met second word " + n +
           " of $V\n\n";
  }
  for (int i = 0; i < substitutions; ++i) {
    if (i % kReferencesPerSelector == 0) out += "\n: Enemy * * * * *\n";
    out += "[word" + std::to_string(i) + "]\n";
  }
  return out;
}

// Has the full preamble but a single selector with "*" in all six fields and one message, so the
// choice of message does not vary.
std::string MakeSmallDefinitions() {
  std::string out = Preamble();
  out += ": * * * * * *\n";
  out += "$V was $G by $K\n";
  return out;
}

namespace {

// Binary mode writes the bytes as they are, and an existing file is replaced. A file that cannot
// be opened throws.
void WriteFile(const std::string& path, std::string_view contents) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

}  // namespace

// mkdtemp overwrites the six X characters in place, so it needs the string's own writable buffer.
// The slash added afterwards lets a file name be appended directly to prefix_.
ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "grindle-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  prefix_ = pattern + "/";
}

// The overload taking an error_code reports a failed removal there instead of throwing, which a
// destructor must not do.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(prefix_, ignored);
}

void ScratchDir::Write(std::string_view name, std::string_view contents) const {
  WriteFile(prefix_ + std::string(name), contents);
}

// Text already buffered is flushed first so that it still reaches the real output. The switch is
// made on the file descriptor, so it covers everything written through stdout; if /dev/null cannot
// be opened, output stays where it was.
QuietStdout::QuietStdout() {
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
}

// The flush has to come before dup2, or text buffered during the quiet period would appear on the
// restored output.
QuietStdout::~QuietStdout() {
  std::fflush(stdout);
  if (saved_ >= 0) {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
}

// Counts newline characters, so a last line without one is left out: "a\nb" gives 1.
int CountLines(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The assignment puts every field back to its default, so the limit has to be set after it.
void ResetEngine(int maxSelectors) {
  obit::State() = obit::ObitState{};
  obit::State().MaxSelectors = maxSelectors;
}

// Leaves room for one selector more than the generated file holds. The count comes from generating
// all blocks again, so a call costs about as much as making the file.
std::string ProcessSettings() {
  return "MaxSelectors=" + std::to_string(SelectorsFor(kProcessLines) + 1) + "\n";
}

// Loads into the shared engine state that ResetEngine replaces, so a reset belongs before this
// call; afterwards it would discard what was loaded.
void LoadFromMemory(std::string_view definitions) { obit::LoadObitText(obit::State(), definitions); }

}  // namespace grindle::bench
