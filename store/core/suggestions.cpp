#include "store/core/suggestions.h"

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
// them), in their order; a string that several choices make comes once for each. Allocates nothing: the
// builder calls it for every headword in every pass.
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
        use(keyOf(part, size, family));
    }
}

// The most keys a headword has: two of six letters left out, at its beginning and at its end.
constexpr std::size_t kMostKeys = 30;

// A headword's keys, distinct and ascending, into `keys`; how many. A form no longer than kNearPrefix is
// its own beginning and end, and has keys of the first family only.
std::size_t nearKeysInto(std::u16string_view folded, std::int64_t (&keys)[kMostKeys]) {
    if (folded.empty())
        return 0;
    std::size_t count = 0;
    const auto add = [&](std::int64_t key) { keys[count++] = key; };
    forEachSubsequenceKey(folded.substr(0, std::min(folded.size(), kNearPrefix)), keptLetters(folded.size()),
                          Beginning, add);
    if (folded.size() > kNearPrefix)
        forEachSubsequenceKey(folded.substr(folded.size() - kNearPrefix), keptLetters(folded.size()), End,
                              add);
    std::sort(keys, keys + count);
    return std::size_t(std::unique(keys, keys + count) - keys);
}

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

void appendVarint(std::string &out, std::uint64_t value) {
    while (value >= 0x80) {
        out += char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    out += char(value);
}

int cappedLength(std::size_t length) {
    return int(std::min<std::size_t>(length, 255));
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
    std::int64_t keys[kMostKeys];
    const std::size_t count = nearKeysInto(folded, keys);
    return std::vector<std::int64_t>(keys, keys + count);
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
    for (const std::size_t keep : kept)
        forEachSubsequenceKey(head, keep, Beginning,
                              [&](std::int64_t key) { query.beginning.push_back(key); });
    // Headwords longer than the indexed beginning also share letters of their ends with ours (the same
    // reasoning, read backwards), which is what narrows a common beginning down.
    const std::size_t endKept = keptLetters(kNearPrefix + 1);
    if (longest > kNearPrefix && folded.size() >= endKept)
        forEachSubsequenceKey(folded.substr(folded.size() - std::min(folded.size(), kNearPrefix)), endKept,
                              End, [&](std::int64_t key) { query.end.push_back(key); });
    sortUnique(query.beginning);
    sortUnique(query.end);
    return query;
}

std::string encodePostings(const std::vector<NearPosting> &postings) {
    std::string out;
    std::int64_t previous = 0;
    for (const NearPosting &p : postings) {
        appendVarint(out, std::uint64_t(p.position - previous));
        out += char(p.length);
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
        out.push_back({position, static_cast<unsigned char>(bytes[i++])});
    }
    return out;
}

void forEachNearRow(std::int64_t rows, const std::function<std::u16string_view(std::int64_t)> &folded,
                    const std::function<void(std::int64_t key, std::string_view postings)> &row) {
    // About 128 MiB of (key, position and length) pairs at a time, a pass per range of keys: two passes for
    // a million headwords.
    constexpr std::int64_t kPairsPerPass = std::int64_t(1) << 23;
    const std::int64_t passes =
        std::max<std::int64_t>(1, (rows * std::int64_t(kMostKeys)) / kPairsPerPass + 1);
    const std::uint64_t span = (std::uint64_t(1) << 63) / std::uint64_t(passes);
    struct Pair {
        std::int64_t key;
        std::uint64_t posting; // position << 8 | capped length: sorts by position
    };
    std::vector<Pair> pairs;
    // Enough for a pass however the keys fall (no headword has more than kMostKeys): no copying as it fills.
    pairs.reserve(std::size_t(
        std::min(rows * std::int64_t(kMostKeys), rows * std::int64_t(kMostKeys) / passes + 65536)));
    std::vector<NearPosting> postings;
    for (std::int64_t pass = 0; pass < passes; ++pass) {
        const auto low = std::int64_t(span * std::uint64_t(pass));
        const auto high = pass + 1 == passes ? INT64_MAX : std::int64_t(span * std::uint64_t(pass + 1)) - 1;
        pairs.clear();
        std::int64_t keys[kMostKeys];
        for (std::int64_t position = 0; position < rows; ++position) {
            const std::u16string_view form = folded(position);
            const auto length = std::uint64_t(cappedLength(form.size()));
            const std::size_t count = nearKeysInto(form, keys);
            for (std::size_t k = 0; k < count; ++k)
                if (keys[k] >= low && keys[k] <= high)
                    pairs.push_back({keys[k], std::uint64_t(position) << 8 | length});
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            return a.key != b.key ? a.key < b.key : a.posting < b.posting;
        });
        for (std::size_t i = 0; i < pairs.size();) {
            postings.clear();
            std::size_t j = i;
            for (; j < pairs.size() && pairs[j].key == pairs[i].key; ++j)
                postings.push_back({std::int64_t(pairs[j].posting >> 8), int(pairs[j].posting & 0xFF)});
            const std::string encoded = encodePostings(postings);
            row(pairs[i].key, encoded);
            i = j;
        }
    }
}

bool hasNearIndex(Database &db, DictTable table) {
    return prepares(db, sql("SELECT fold FROM %LIST% LIMIT 0", table)) &&
           prepares(db, sql("SELECT key, postings FROM %NEAR% LIMIT 0", table));
}

std::vector<Suggestion> suggestHeadwords(Database &db, DictTable table, bool listCurrent,
                                         std::u16string_view typed, std::size_t limit) {
    const std::u16string folded = foldedTyped(typed);
    if (folded.empty() || limit == 0)
        return {};
    const auto lengthFits = [&](std::size_t length) {
        return std::size_t(std::abs(std::int64_t(length) - std::int64_t(folded.size()))) <=
               std::size_t(kMaxSuggestionEdits);
    };
    std::vector<Candidate> found;

    if (!listCurrent) {
        // The table itself, every headword folded here: the same answer as the index gives.
        Statement q = db.prepare(sql("SELECT wrd, code FROM %TABLE% WHERE wrd IS NOT NULL", table));
        while (q.step()) {
            const std::string_view bytes = characterValue(q.bytes(0));
            const std::u16string form = foldLetters(decodeStoredText(bytes));
            if (form.empty() || !lengthFits(form.size()))
                continue;
            const int edits = editDistance(folded, form, kMaxSuggestionEdits);
            if (edits <= kMaxSuggestionEdits)
                found.push_back({edits, -1, {std::string(bytes), q.int64(1), edits}});
        }
        return best(std::move(found), limit);
    }

    if (!hasNearIndex(db, table))
        return {};
    // Candidates: a key of the beginning in common and a length within the edits; and for a headword
    // longer than the indexed beginning, a key of the end in common too.
    const NearQuery keys = nearQueryKeys(folded);
    std::vector<NearPosting> beginning;
    std::vector<std::int64_t> end;
    {
        Statement q = db.prepare(sql("SELECT postings FROM %NEAR% WHERE key = ?1", table));
        const auto read = [&q](std::int64_t key, const auto &take) {
            q.bindInt(1, key);
            if (q.step())
                for (const NearPosting &p : decodePostings(q.bytes(0)))
                    take(p);
            q.reset();
        };
        for (const std::int64_t key : keys.beginning)
            read(key, [&](const NearPosting &p) {
                if (p.length == 255 || lengthFits(std::size_t(p.length)))
                    beginning.push_back(p);
            });
        for (const std::int64_t key : keys.end)
            read(key, [&](const NearPosting &p) { end.push_back(p.position); });
    }
    sortUnique(end);
    std::vector<std::int64_t> positions;
    for (const NearPosting &p : beginning)
        if (std::size_t(p.length) <= kNearPrefix || std::binary_search(end.begin(), end.end(), p.position))
            positions.push_back(p.position);
    sortUnique(positions);
    Statement q = db.prepare(sql("SELECT wrd, code, fold FROM %LIST% WHERE pos = ?1", table));
    for (const std::int64_t position : positions) {
        q.bindInt(1, position);
        if (q.step() && !q.isNull(0) && !q.isNull(2)) {
            const std::u16string form = decodeStoredText(q.bytes(2));
            const int edits = lengthFits(form.size()) ? editDistance(folded, form, kMaxSuggestionEdits)
                                                      : kMaxSuggestionEdits + 1;
            if (edits <= kMaxSuggestionEdits)
                found.push_back({edits, position, {std::string(q.bytes(0)), q.int64(1), edits}});
        }
        q.reset();
    }
    return best(std::move(found), limit);
}

} // namespace store
