// Suggestions when nothing matches: the headwords of a table closest to a typed text, by the fewest edits
// (insertions, deletions, substitutions of one letter) between the folded forms (letterfold.h), at most
// kMaxSuggestionEdits, then in word-list order.
//
// The index behind them, one per table, written with the word list: for every headword, the strings left
// when exactly two letters are deleted from the first kNearPrefix letters of its folded form (fewer for a
// shorter form; see nearKeys), and for a longer form from its last kNearPrefix letters too, each hashed to
// a key; the key's row holds the list positions of the headwords that give it. Two texts within two edits
// always share such a key of their beginnings and, when long, of their ends (a common subsequence long
// enough), so a suggestion costs a few dozen key lookups, not a pass over the list.
//
// Short headwords are where that alone is not enough: a string of two or three letters is shared by
// thousands of them, and reading each one's row to measure its distance is what a lookup would spend its
// time on. So a headword no longer than kNearPrefix keeps in each of its postings the letters its key's
// string leaves out, and where they stood: with the string the lookup asked for, that is the whole folded
// form, and the distance is measured on the spot. Only the few headwords finally offered are read.
#pragma once

#include "store/core/database.h"
#include "store/core/tablenames.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

inline constexpr int kMaxSuggestionEdits = 2;
inline constexpr std::size_t kMaxSuggestions = 5;
// How many letters of the folded form the index looks at.
inline constexpr std::size_t kNearPrefix = 6;

// The edits between two texts (Levenshtein distance over UTF-16 units), or max + 1 when more than max.
int editDistance(std::u16string_view a, std::u16string_view b, int max);

// The index keys of a folded headword, distinct, in no particular order. Non-negative.
std::vector<std::int64_t> nearKeys(std::u16string_view folded);

// The keys a folded typed text looks up: every key of the beginning, and of the end, that a headword within
// kMaxSuggestionEdits edits of it can have. Distinct, ascending; `kept` gives, for each key of the
// beginning, the string of letters it was made of.
struct NearQuery {
    std::vector<std::int64_t> beginning;
    std::vector<std::u16string> kept;
    std::vector<std::int64_t> end;
};
NearQuery nearQueryKeys(std::u16string_view folded);

// One key's row: the list positions (ascending) of its headwords and the lengths of their folded forms
// (capped at 255), so a lookup can pass over headwords whose length alone rules them out. For a form of at
// most kNearPrefix letters also the letters the key's string leaves out: `omitted` has bit i set for letter
// i of the form, and `letters` holds them in order as the low bytes of U+0400–U+04FF. Zero `omitted` when the
// form has such a letter outside that block (or for a longer form): its row is read instead.
struct NearPosting {
    std::int64_t position = 0;
    int length = 0;
    unsigned omitted = 0;
    unsigned char letters[2] = {0, 0};
};
std::string encodePostings(const std::vector<NearPosting> &postings);
// Empty for bytes that are not a well-formed row.
std::vector<NearPosting> decodePostings(std::string_view bytes);

// The whole index of a word list of `rows` headwords, whose folded forms `folded` gives by list position
// (empty for a headword that folds to nothing; the view need only last until the next call): `row` receives
// every key with its encoded postings, in ascending key order. Works in passes over key ranges so that
// memory stays bounded at any list size.
void forEachNearRow(std::int64_t rows, const std::function<std::u16string_view(std::int64_t)> &folded,
                    const std::function<void(std::int64_t key, std::string_view postings)> &row);

struct Suggestion {
    std::string bytes; // the headword as the word list keeps it
    std::int64_t code = 0;
    int edits = 0;
};

// The folded forms of a sorted word list, by position, in one buffer: what forEachNearRow reads.
class FoldedForms {
public:
    // The next headword's stored bytes (nullopt for a null headword); it folds as the word list's key does.
    void add(std::optional<std::string_view> stored);
    std::u16string_view at(std::int64_t position) const;

private:
    std::u16string m_units;
    std::vector<std::size_t> m_ends;
};

// Where a search for near spellings reads the index and the word list: the store's file, or a server.
class NearIndexReader {
public:
    virtual ~NearIndexReader() = default;
    // take(key, postings) for each of the keys (distinct) that the index holds, in any order.
    virtual void
    readPostings(const std::vector<std::int64_t> &keys,
                 const std::function<void(std::int64_t key, std::string_view postings)> &take) = 0;
    // take(position, headword, code, folded) for each of the positions, in their order, whose row has a
    // headword and a folded key.
    virtual void readRows(const std::vector<std::int64_t> &positions,
                          const std::function<void(std::int64_t position, std::string_view headword,
                                                   std::int64_t code, std::string_view folded)> &take) = 0;
    // How many rows to ask for at once. Rows are read best first and no further than the answer needs; a
    // reader for which each call costs a round trip asks for more at a time (the answer is the same).
    virtual std::size_t rowBatch() const { return 1; }
};

// Up to `limit` headwords closest to the typed text, read through the index (none when the index is
// missing or of another shape).
std::vector<Suggestion> suggestFromIndex(NearIndexReader &reader, std::u16string_view typed,
                                         std::size_t limit = kMaxSuggestions);

// Up to `limit` headwords of the table closest to the typed text (distinct headwords; none for a text that
// is empty or blank). listCurrent: the table's word list, with its folded keys and index, may be read (see
// WordListSearch); otherwise the table itself is read, slower, for the same answer. A current list without
// the index (a store built before it existed) gives none: hasNearIndex tells that case.
std::vector<Suggestion> suggestHeadwords(Database &db, DictTable table, bool listCurrent,
                                         std::u16string_view typed, std::size_t limit = kMaxSuggestions);

// The form a short headword's posting stands for, given the string of letters of the key it was found
// under; empty when the posting does not keep its letters or does not fit the string.
std::u16string formOf(const NearPosting &posting, std::u16string_view kept);

// Whether the store has the index, in the shape this program reads, and the folded keys for the table.
bool hasNearIndex(Database &db, DictTable table);

} // namespace store
