#include "store/core/suggestions.h"

#include "store/core/bytecoding.h"
#include "store/core/letterfold.h"
#include "store/core/storedtext.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <unordered_set>

namespace store {

namespace {

std::size_t keptLetters(std::size_t length);

// The two families of keys: letters of a folded form's beginning, and of its end.
enum Family : std::uint64_t { Beginning = 0, End = 1 };

// Keys are hashes: a collision only brings in a headword that the exact distance then turns away.
std::int64_t keyOf(const char16_t *units, std::size_t size, Family family) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ (family * 0x9E3779B97F4A7C15ull);
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ (units[i] & 0xFF)) * 0x100000001b3ull;
        h = (h ^ (units[i] >> 8)) * 0x100000001b3ull;
    }
    h ^= size;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    return std::int64_t(h >> 1);
}

// Calls `use` with the key of every string made of `keep` of the units of `text` (at most kNearPrefix of
// them), in their order, and the letters left out (bit i for unit i); a string that several choices make
// comes once for each. Allocates nothing: the builder calls it for every headword in every pass.
template <typename F>
void forEachSubsequenceKey(std::u16string_view text, std::size_t keep, Family family, F use) {
    // For each length and number of letters kept, the choices of letters as bit masks.
    struct Choices {
        std::vector<unsigned> masks[kNearPrefix + 1][kNearPrefix + 1];
        Choices() {
            for (std::size_t n = 0; n <= kNearPrefix; ++n)
                for (unsigned mask = 0; mask < (1u << n); ++mask)
                    masks[n][std::size_t(std::popcount(mask))].push_back(mask);
        }
    };
    static const Choices choices;
    const std::size_t n = text.size();
    char16_t part[kNearPrefix];
    for (const unsigned mask : choices.masks[n][keep]) {
        std::size_t size = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (mask & (1u << i))
                part[size++] = text[i];
        use(keyOf(part, size, family), ~mask & ((1u << n) - 1));
    }
}

// The most keys a headword has: two of six letters left out, at its beginning and at its end.
constexpr std::size_t kMostKeys = 30;

// A key of a headword with the letters its string leaves out, for a short form (see NearPosting).
struct HeldKey {
    std::int64_t key;
    unsigned omitted;
    bool operator<(const HeldKey &other) const {
        return key != other.key ? key < other.key : omitted < other.omitted;
    }
};

// A headword's keys, distinct and ascending, into `keys`; how many. A form no longer than kNearPrefix is
// its own beginning and end, and has keys of the first family only. Where letters repeat, two choices can
// leave the same string: the key is kept once, with the smaller set of letters left out, so that the
// builder and verify write the same row.
std::size_t nearKeysInto(std::u16string_view folded, HeldKey (&keys)[kMostKeys]) {
    if (folded.empty())
        return 0;
    std::size_t count = 0;
    const auto add = [&](std::int64_t key, unsigned omitted) { keys[count++] = {key, omitted}; };
    forEachSubsequenceKey(folded.substr(0, std::min(folded.size(), kNearPrefix)), keptLetters(folded.size()),
                          Beginning, add);
    if (folded.size() > kNearPrefix)
        forEachSubsequenceKey(folded.substr(folded.size() - kNearPrefix), keptLetters(folded.size()), End,
                              add);
    std::sort(keys, keys + count);
    return std::size_t(
        std::unique(keys, keys + count, [](const HeldKey &a, const HeldKey &b) { return a.key == b.key; }) -
        keys);
}

// The letters a short form's posting keeps: the units at the bits of `omitted`, as low bytes, when every
// one of them is in U+0400–U+04FF (the letters of both languages); else nothing is kept, and zero returned.
unsigned keptOmitted(std::u16string_view form, unsigned omitted, unsigned char (&letters)[2]) {
    if (form.size() > kNearPrefix)
        return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (!(omitted & (1u << i)))
            continue;
        if ((form[i] & 0xFF00) != 0x0400 || n == 2)
            return 0;
        letters[n++] = static_cast<unsigned char>(form[i] & 0xFF);
    }
    return omitted;
}

// The row that marks the index's shape (key -1: every key of a string is non-negative). A store whose index
// has another shape, or none, is read as having no index: its postings would be misread.
constexpr std::int64_t kShapeKey = -1;
constexpr std::string_view kShape = "near-2";

// The length of a key's string for a folded form of `length` units: two letters fewer than its indexed
// beginning, none for one or two letters.
std::size_t keptLetters(std::size_t length) {
    const std::size_t head = std::min(length, kNearPrefix);
    return head > 2 ? head - 2 : 0;
}

void sortUnique(std::vector<std::int64_t> &keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

int cappedLength(std::size_t length) {
    return int(std::min<std::size_t>(length, 255));
}

// Whether two forms of these lengths may be within kMaxSuggestionEdits edits of each other.
bool lengthsWithinEdits(std::size_t a, std::size_t b) {
    return (a > b ? a - b : b - a) <= std::size_t(kMaxSuggestionEdits);
}

// The typed text as suggestions compare it: folded, trailing blanks dropped as a typed key drops them.
std::u16string foldedTyped(std::u16string_view typed) {
    std::u16string folded = foldLetters(typed);
    while (!folded.empty() && folded.back() == u' ')
        folded.pop_back();
    return folded;
}

// A found headword: its edits, where it stands in list order, and what it is.
struct Candidate {
    int edits;
    std::int64_t position; // list position, or -1 when the table itself was read
    Suggestion suggestion;
};

// The first `limit` distinct headwords by edits, then list order.
std::vector<Suggestion> best(std::vector<Candidate> found, std::size_t limit) {
    std::sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        if (a.edits != b.edits)
            return a.edits < b.edits;
        if (a.position != b.position)
            return a.position < b.position;
        if (const int c = a.suggestion.bytes.compare(b.suggestion.bytes); c != 0)
            return c < 0;
        return a.suggestion.code < b.suggestion.code;
    });
    std::vector<Suggestion> out;
    std::unordered_set<std::string> seen;
    for (Candidate &c : found) {
        if (out.size() >= limit)
            break;
        if (seen.insert(c.suggestion.bytes).second)
            out.push_back(std::move(c.suggestion));
    }
    return out;
}

bool prepares(Database &db, const std::string &statement) {
    try {
        db.prepare(statement);
        return true;
    } catch (const EngineError &) {
        return false;
    }
}

} // namespace

int editDistance(std::u16string_view a, std::u16string_view b, int max) {
    if (a.size() > b.size())
        std::swap(a, b);
    if (int(b.size() - a.size()) > max)
        return max + 1;
    std::vector<int> row(a.size() + 1);
    for (std::size_t i = 0; i <= a.size(); ++i)
        row[i] = int(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
        int diagonal = row[0];
        row[0] = int(j);
        int smallest = row[0];
        for (std::size_t i = 1; i <= a.size(); ++i) {
            const int above = row[i];
            row[i] = std::min({above + 1, row[i - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            smallest = std::min(smallest, row[i]);
        }
        if (smallest > max)
            return max + 1;
    }
    return std::min(row[a.size()], max + 1);
}

std::vector<std::int64_t> nearKeys(std::u16string_view folded) {
    HeldKey keys[kMostKeys];
    const std::size_t count = nearKeysInto(folded, keys);
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(keys[i].key);
    return out;
}

NearQuery nearQueryKeys(std::u16string_view folded) {
    NearQuery query;
    if (folded.empty())
        return query;
    const std::u16string_view head = folded.substr(0, std::min(folded.size(), kNearPrefix));
    // A headword within the edits has a length within them too; each such length keeps a number of letters
    // of its beginning that some string of letters of ours must equal.
    std::vector<std::size_t> kept;
    const std::size_t shortest = folded.size() > std::size_t(kMaxSuggestionEdits)
                                     ? folded.size() - std::size_t(kMaxSuggestionEdits)
                                     : 1;
    const std::size_t longest = folded.size() + std::size_t(kMaxSuggestionEdits);
    for (std::size_t length = shortest; length <= longest; ++length)
        if (keptLetters(length) <= head.size())
            kept.push_back(keptLetters(length));
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::vector<std::pair<std::int64_t, std::u16string>> beginning;
    for (const std::size_t keep : kept)
        forEachSubsequenceKey(head, keep, Beginning, [&](std::int64_t key, unsigned omitted) {
            std::u16string letters;
            for (std::size_t i = 0; i < head.size(); ++i)
                if (!(omitted & (1u << i)))
                    letters += head[i];
            beginning.emplace_back(key, std::move(letters));
        });
    std::sort(beginning.begin(), beginning.end());
    beginning.erase(std::unique(beginning.begin(), beginning.end(),
                                [](const auto &a, const auto &b) { return a.first == b.first; }),
                    beginning.end());
    for (auto &[key, letters] : beginning) {
        query.beginning.push_back(key);
        query.kept.push_back(std::move(letters));
    }
    // Headwords longer than the indexed beginning also share letters of their ends with ours (the same
    // reasoning, read backwards), which is what narrows a common beginning down.
    const std::size_t endKept = keptLetters(kNearPrefix + 1);
    if (longest > kNearPrefix && folded.size() >= endKept)
        forEachSubsequenceKey(folded.substr(folded.size() - std::min(folded.size(), kNearPrefix)), endKept,
                              End, [&](std::int64_t key, unsigned) { query.end.push_back(key); });
    sortUnique(query.end);
    return query;
}

std::string encodePostings(const std::vector<NearPosting> &postings) {
    std::string out;
    std::int64_t previous = 0;
    for (const NearPosting &p : postings) {
        appendVarint(out, std::uint64_t(p.position - previous));
        out += char(p.length);
        if (p.length <= int(kNearPrefix)) {
            out += char(p.omitted);
            for (int i = 0; i < std::popcount(p.omitted); ++i)
                out += char(p.letters[i]);
        }
        previous = p.position;
    }
    return out;
}

std::vector<NearPosting> decodePostings(std::string_view bytes) {
    std::vector<NearPosting> out;
    std::int64_t position = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint64_t delta = 0;
        int shift = 0;
        for (;;) {
            if (i >= bytes.size() || shift > 56)
                return {};
            const auto byte = static_cast<unsigned char>(bytes[i++]);
            delta |= std::uint64_t(byte & 0x7F) << shift;
            shift += 7;
            if (!(byte & 0x80))
                break;
        }
        if (i >= bytes.size() || (!out.empty() && delta == 0) || delta > std::uint64_t(INT64_MAX - position))
            return {};
        position += std::int64_t(delta);
        NearPosting p{position, static_cast<unsigned char>(bytes[i++])};
        if (p.length <= int(kNearPrefix)) {
            if (i >= bytes.size())
                return {};
            p.omitted = static_cast<unsigned char>(bytes[i++]);
            // The letters left out of a short form: two, or all of a form of one or two letters.
            const int count = std::popcount(p.omitted);
            if (p.omitted != 0 && (p.omitted >> p.length != 0 || count != std::min(p.length, 2)))
                return {};
            if (bytes.size() - i < std::size_t(count))
                return {};
            for (int k = 0; k < count; ++k)
                p.letters[k] = static_cast<unsigned char>(bytes[i++]);
        }
        out.push_back(p);
    }
    return out;
}

std::u16string formOf(const NearPosting &posting, std::u16string_view kept) {
    const auto length = std::size_t(posting.length);
    if (posting.omitted == 0 || length > kNearPrefix ||
        kept.size() + std::size_t(std::popcount(posting.omitted)) != length)
        return {};
    std::u16string form(length, u'\0');
    std::size_t fromKept = 0, fromLetters = 0;
    for (std::size_t i = 0; i < length; ++i)
        form[i] = posting.omitted & (1u << i) ? char16_t(0x0400 | posting.letters[fromLetters++])
                                              : kept[fromKept++];
    return form;
}

void forEachNearRow(std::int64_t rows, const std::function<std::u16string_view(std::int64_t)> &folded,
                    const std::function<void(std::int64_t key, std::string_view postings)> &row) {
    row(kShapeKey, kShape);
    // About 128 MiB of (key, posting) pairs at a time, a pass per range of keys: two passes for a million
    // headwords.
    constexpr std::int64_t kPairsPerPass = std::int64_t(1) << 23;
    const std::int64_t passes =
        std::max<std::int64_t>(1, (rows * std::int64_t(kMostKeys)) / kPairsPerPass + 1);
    const std::uint64_t span = (std::uint64_t(1) << 63) / std::uint64_t(passes);
    struct Pair {
        std::int64_t key;
        // position << 32 | capped length << 24 | letters left out << 16 | the two letters: sorts by position
        std::uint64_t posting;
    };
    std::vector<Pair> pairs;
    // Enough for a pass however the keys fall (no headword has more than kMostKeys): no copying as it fills.
    pairs.reserve(std::size_t(
        std::min(rows * std::int64_t(kMostKeys), rows * std::int64_t(kMostKeys) / passes + 65536)));
    std::vector<NearPosting> postings;
    std::string encoded;
    for (std::int64_t pass = 0; pass < passes; ++pass) {
        const auto low = std::int64_t(span * std::uint64_t(pass));
        const auto high = pass + 1 == passes ? INT64_MAX : std::int64_t(span * std::uint64_t(pass + 1)) - 1;
        pairs.clear();
        HeldKey keys[kMostKeys];
        for (std::int64_t position = 0; position < rows; ++position) {
            const std::u16string_view form = folded(position);
            const auto length = std::uint64_t(cappedLength(form.size()));
            const std::size_t count = nearKeysInto(form, keys);
            for (std::size_t k = 0; k < count; ++k) {
                if (keys[k].key < low || keys[k].key > high)
                    continue;
                unsigned char letters[2] = {0, 0};
                const unsigned omitted = keptOmitted(form, keys[k].omitted, letters);
                pairs.push_back({keys[k].key, std::uint64_t(position) << 32 | length << 24 |
                                                  std::uint64_t(omitted) << 16 |
                                                  std::uint64_t(letters[0]) << 8 | letters[1]});
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            return a.key != b.key ? a.key < b.key : a.posting < b.posting;
        });
        for (std::size_t i = 0; i < pairs.size();) {
            postings.clear();
            std::size_t j = i;
            for (; j < pairs.size() && pairs[j].key == pairs[i].key; ++j) {
                const std::uint64_t v = pairs[j].posting;
                NearPosting p{std::int64_t(v >> 32), int((v >> 24) & 0xFF), unsigned((v >> 16) & 0xFF)};
                p.letters[0] = static_cast<unsigned char>(v >> 8);
                p.letters[1] = static_cast<unsigned char>(v);
                postings.push_back(p);
            }
            encoded = encodePostings(postings);
            row(pairs[i].key, encoded);
            i = j;
        }
    }
}

void FoldedForms::add(std::optional<std::string_view> stored) {
    if (stored)
        m_units += foldLetters(decodeStoredText(*stored));
    m_ends.push_back(m_units.size());
}

std::u16string_view FoldedForms::at(std::int64_t position) const {
    const std::size_t begin = position == 0 ? 0 : m_ends[std::size_t(position - 1)];
    return std::u16string_view(m_units).substr(begin, m_ends[std::size_t(position)] - begin);
}

namespace {
// The index's shape row, stepped onto when the store has the folded keys and an index of this shape; an
// invalid statement otherwise. While it stays on its row, the statements run after it read in the same
// read transaction instead of taking and dropping the file's lock for each of the many lookups.
Statement shapeRow(Database &db, DictTable table) {
    if (!prepares(db, sql("SELECT fold FROM %LIST% LIMIT 0", table)) ||
        !prepares(db, sql("SELECT key, postings FROM %NEAR% LIMIT 0", table)))
        return {};
    Statement q = db.prepare(sql("SELECT postings FROM %NEAR% WHERE key = ?1", table));
    q.bindInt(1, kShapeKey);
    if (q.step() && q.bytes(0) == kShape)
        return q;
    return {};
}

// The index and the word list in the store's file, a row at a time (each one seek in the process).
class StoreNearReader : public NearIndexReader {
public:
    StoreNearReader(Database &db, DictTable table)
        : m_postings(db.prepare(sql("SELECT postings FROM %NEAR% WHERE key = ?1", table))),
          m_rows(db.prepare(sql("SELECT wrd, code, fold FROM %LIST% WHERE pos = ?1", table))) {}

    void readPostings(const std::vector<std::int64_t> &keys,
                      const std::function<void(std::int64_t, std::string_view)> &take) override {
        for (const std::int64_t key : keys) {
            m_postings.bindInt(1, key);
            if (m_postings.step())
                take(key, m_postings.bytes(0));
            m_postings.reset();
        }
    }
    void readRows(const std::vector<std::int64_t> &positions,
                  const std::function<void(std::int64_t, std::string_view, std::int64_t, std::string_view)>
                      &take) override {
        for (const std::int64_t position : positions) {
            m_rows.bindInt(1, position);
            if (m_rows.step() && !m_rows.isNull(0) && !m_rows.isNull(2))
                take(position, m_rows.bytes(0), m_rows.int64(1), m_rows.bytes(2));
            m_rows.reset();
        }
    }

private:
    Statement m_postings;
    Statement m_rows;
};
} // namespace

bool hasNearIndex(Database &db, DictTable table) {
    return shapeRow(db, table).isValid();
}

std::vector<Suggestion> suggestFromIndex(NearIndexReader &reader, std::u16string_view typed,
                                         std::size_t limit) {
    const std::u16string folded = foldedTyped(typed);
    if (folded.empty() || limit == 0)
        return {};
    const auto lengthFits = [&](std::size_t length) { return lengthsWithinEdits(length, folded.size()); };

    // Candidates: a key of the beginning in common and a length within the edits; and for a headword
    // longer than the indexed beginning, a key of the end in common too. A short headword's posting gives
    // its form with the key's string, so its distance is known here; the others' forms are read. The keys
    // go in one request, with the row that tells the index's shape.
    const NearQuery keys = nearQueryKeys(folded);
    std::vector<std::int64_t> wanted = keys.beginning;
    wanted.insert(wanted.end(), keys.end.begin(), keys.end.end());
    wanted.push_back(kShapeKey);
    sortUnique(wanted);
    struct Measured {
        std::int64_t position;
        int edits; // the distance when a posting gave the form, else the bound the lengths give
    };
    std::vector<Measured> measured;
    std::vector<NearPosting> beginning;
    std::vector<std::int64_t> end;
    bool shapeKnown = false;
    reader.readPostings(wanted, [&](std::int64_t key, std::string_view bytes) {
        if (key == kShapeKey) {
            shapeKnown = bytes == kShape;
            return;
        }
        const std::vector<NearPosting> postings = decodePostings(bytes);
        if (const auto at = std::lower_bound(keys.beginning.begin(), keys.beginning.end(), key);
            at != keys.beginning.end() && *at == key) {
            const std::u16string &kept = keys.kept[std::size_t(at - keys.beginning.begin())];
            for (const NearPosting &p : postings) {
                if (p.length != 255 && !lengthFits(std::size_t(p.length)))
                    continue;
                if (const std::u16string form = formOf(p, kept); !form.empty()) {
                    const int edits = editDistance(folded, form, kMaxSuggestionEdits);
                    if (edits <= kMaxSuggestionEdits)
                        measured.push_back({p.position, edits});
                    continue;
                }
                beginning.push_back(p);
            }
        }
        if (std::binary_search(keys.end.begin(), keys.end.end(), key))
            for (const NearPosting &p : postings)
                end.push_back(p.position);
    });
    if (!shapeKnown)
        return {};
    sortUnique(end);
    // The others are read in turn; until then the difference of lengths is all that is known of them.
    for (const NearPosting &p : beginning)
        if (std::size_t(p.length) <= kNearPrefix || std::binary_search(end.begin(), end.end(), p.position))
            measured.push_back(
                {p.position, p.length == 255 ? 0 : int(std::abs(p.length - int(folded.size())))});
    // One per headword, the smallest: whether from a form or the lengths, a headword's own keys never give
    // more than its distance (see below), so the smallest is a bound on it too.
    std::sort(measured.begin(), measured.end(), [](const Measured &a, const Measured &b) {
        return a.position != b.position ? a.position < b.position : a.edits < b.edits;
    });
    measured.erase(std::unique(measured.begin(), measured.end(),
                               [](const Measured &a, const Measured &b) { return a.position == b.position; }),
                   measured.end());
    std::sort(measured.begin(), measured.end(), [](const Measured &a, const Measured &b) {
        return a.edits != b.edits ? a.edits < b.edits : a.position < b.position;
    });

    // Rows are read in that order, and no further than needed: once `limit` headwords are offered from what
    // was read, a candidate that cannot come before the last of them (its edits, or their bound, and its
    // position) changes nothing, nor does any after it. Each row read is measured on its own folded key, a
    // form from a posting too: a key that two strings share by chance (keys are hashes) would have put
    // another string's letters around the posting's. The smallest over its keys is still a bound, as one of
    // its own keys gives its distance or the lengths' bound. Reading more rows than that never changes the
    // answer, so rows may be asked for several at a time.
    std::vector<Candidate> found;
    const auto take = [&](std::int64_t position, std::string_view headword, std::int64_t code,
                          std::string_view foldedKey) {
        const std::u16string form = decodeStoredText(foldedKey);
        const int edits = lengthFits(form.size()) ? editDistance(folded, form, kMaxSuggestionEdits)
                                                  : kMaxSuggestionEdits + 1;
        if (edits <= kMaxSuggestionEdits)
            found.push_back({edits, position, {std::string(headword), code, edits}});
    };
    const auto settled = [&](const Measured &m) {
        if (found.size() < limit)
            return false;
        const std::vector<Suggestion> now = best(found, limit);
        if (now.size() < limit)
            return false;
        // Where the last offered stands: its smallest edits and position.
        const Candidate *last = nullptr;
        for (const Candidate &c : found)
            if (c.suggestion.bytes == now.back().bytes &&
                (!last || std::pair(c.edits, c.position) < std::pair(last->edits, last->position)))
                last = &c;
        return std::pair(m.edits, m.position) > std::pair(last->edits, last->position);
    };
    const std::size_t batch = std::max<std::size_t>(1, reader.rowBatch());
    std::vector<std::int64_t> positions;
    for (std::size_t next = 0; next < measured.size() && !settled(measured[next]);) {
        positions.clear();
        for (; next < measured.size() && positions.size() < batch; ++next)
            positions.push_back(measured[next].position);
        reader.readRows(positions, take);
    }
    return best(std::move(found), limit);
}

std::vector<Suggestion> suggestHeadwords(Database &db, DictTable table, bool listCurrent,
                                         std::u16string_view typed, std::size_t limit) {
    if (!listCurrent) {
        const std::u16string folded = foldedTyped(typed);
        if (folded.empty() || limit == 0)
            return {};
        // The table itself, every headword folded here: the same answer as the index gives.
        std::vector<Candidate> found;
        Statement q = db.prepare(sql("SELECT wrd, code FROM %TABLE% WHERE wrd IS NOT NULL", table));
        while (q.step()) {
            const std::string_view bytes = characterValue(q.bytes(0));
            const std::u16string form = foldLetters(decodeStoredText(bytes));
            if (form.empty() || !lengthsWithinEdits(form.size(), folded.size()))
                continue;
            const int edits = editDistance(folded, form, kMaxSuggestionEdits);
            if (edits <= kMaxSuggestionEdits)
                found.push_back({edits, -1, {std::string(bytes), q.int64(1), edits}});
        }
        return best(std::move(found), limit);
    }
    // Held on its row while the lookups run: they read in its read transaction.
    const Statement held = shapeRow(db, table);
    if (!held.isValid())
        return {};
    StoreNearReader reader(db, table);
    return suggestFromIndex(reader, typed, limit);
}

} // namespace store
