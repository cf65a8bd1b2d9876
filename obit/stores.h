// SPDX-License-Identifier: MIT
// Where the engine keeps what it loads: every template, name and welcome
// text, and every Substitution record, for as long as their state lives.
// Internal to the engine; a host reads the views that ObitState holds.
#ifndef GRINDLE_OBIT_STORES_H_
#define GRINDLE_OBIT_STORES_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "obit/obit.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::obit {

// Keeps texts in large blocks, each text followed by its zero byte: the
// Substitution names, and the templates of a text that a host passes in
// (a file's own templates stay in Files). A block is never moved or grown,
// so every view handed out stays valid for the life of the arena; a text
// then costs its characters and one byte, not a heap string of its own and
// its free.
struct TextArena {
  std::vector<std::unique_ptr<char[]>> Blocks;
  std::size_t Used = 0;      // bytes taken in the last block
  std::size_t Capacity = 0;  // bytes of the last block
};

// The text one load keeps, which its templates are offsets into: the file as
// it was read (or the copy of a text passed in), each template ended in
// place by a zero byte written over its line end, and behind it the copies
// of the templates the load could not end in place (the first 255
// characters of a longer line; every template of a text there was no room
// to copy whole). An offset up to the file's size is into the file, one
// past its zero byte on into the copies: so the copies may grow without a
// template moving.
struct KeptText {
  text::FileText File;
  std::string Copies;
};

// One Substitution under each name, names compared as TextEquals compares
// them, so that a lookup costs the same in a file of thousands of them and
// builds no key: rendering allocates nothing. Open addressing: a name's
// slot is searched from its FoldedHash, wrapped to the table's size (a
// power of two), onwards to the first empty slot. At most three quarters of
// the slots are taken, so a search mostly ends within a few slots, and
// those mostly share a line of the processor's cache.
//
// A slot is eight bytes, the name's hash and where its Substitution is
// listed: a search compares hashes without reading any name or record, and
// 20 000 names take 256 KB of slots where a full hash and a pointer at most
// half taken took 1 MB, as much as a processor core's second-level cache.
struct NameSlot {
  std::uint32_t Hash = 0;   // the low half of FoldedHash of the name
  std::uint32_t Entry = 0;  // 1 + its place in NameIndex::Firsts; 0: empty
};
struct NameIndex {
  std::vector<NameSlot> Slots;               // empty, or a power of two in size
  std::vector<const Substitution*> Firsts;  // in the order they were indexed
};

struct Stores {
  TextArena Texts;
  std::deque<Substitution> Substitutions;  // addresses stay, for Next
  // The first Substitution made under each name (see NameIndex).
  // NewSubstitution alone adds to it; FindSubstitution alone reads it. The
  // loader grows SubstitutionList only through NewSubstitution, always
  // behind the last one made, so the first made of a name is also the first
  // of that name in the list.
  NameIndex FirstByName;
  // The text of every load. A file's templates are kept where they lie in
  // it, so they are neither copied nor held twice while it loads. Elements
  // of a deque stay where they are, and a load never adds to the text of
  // another: views of an earlier load's templates stay valid.
  std::deque<KeptText> Kept;
  // The text of the load under way or last made, which Messages refers to;
  // nullptr from the start of a load until it keeps a text (KeepFile, or
  // the first template it copies).
  KeptText* Current = nullptr;
  // Every selector's templates, as offsets into Current, each selector's a
  // run (Selector::Messages): four bytes a template, where a table of views
  // per selector took sixteen and an allocation of its own. A deque grows
  // by blocks and never moves what it holds: a growing vector held its old
  // and new room at once, and the last growth could double the peak's table.
  std::deque<std::uint32_t> Messages;
  // The path of the data file being read, as the problems found in it name it.
  std::string ProblemFile;
};

// Makes the stores of st; st has none yet.
Stores& MakeStores(ObitState& st);

// The stores of st, made on first use. Inline: the loader asks for them
// once for every template it stores.
inline Stores& StoresOf(ObitState& st) { return st.Storage ? *st.Storage : MakeStores(st); }

// The stores of st, or nullptr while it has stored nothing. Inline: every
// Substitution lookup begins here.
inline const Stores* FindStores(const ObitState& st) { return st.Storage.get(); }

// Keeps the contents of a file read for st for the life of its stores, as
// the current load's text, and returns where they now are; contents is left
// empty. Throws std::bad_alloc, leaving contents as they were.
text::FileText& KeepFile(ObitState& st, text::FileText& contents);

// The template at offset in text.
std::string_view TextAt(const KeptText& text, std::uint32_t offset);

// Adds a template to the selector's run at the end of st's table: text is
// kept in place when it lies in the current load's file (ended by a zero
// byte there), else copied behind it. The selector must be the last one
// given a template, or have none yet. Throws std::bad_alloc, leaving the
// table and the selector as they were.
void AddMessage(ObitState& st, Selector& selector, std::string_view text);

// Begins a new load of st's tables: no selector has a template, and the
// next text kept is the new load's.
void ForgetMessages(ObitState& st);

// The Substitution indexed under name, or nullptr.
const Substitution* FindFirstOfName(const NameIndex& names, std::string_view name);

// Indexes made under its name unless one of that name is indexed already.
// Throws std::bad_alloc, leaving the index as it was.
void AddFirstOfName(NameIndex& names, const Substitution& made);

// Empties the index; its room stays for the next load.
void ForgetNames(NameIndex& names);

// A copy of text kept for the life of st's stores; the view's data() is also
// a C text. Throws std::bad_alloc, leaving the store as it was.
std::string_view StoreText(ObitState& st, std::string_view text);

}  // namespace grindle::obit

#endif  // GRINDLE_OBIT_STORES_H_
