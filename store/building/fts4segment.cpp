#include "store/building/fts4segment.h"

#include "store/core/bytecoding.h"
#include "store/core/database.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <exception>
#include <future>
#include <limits>
#include <stdexcept>
#include <utility>

namespace store::fts4 {

namespace {

// The simple tokenizer's rule: a token is a run of bytes that are not ASCII punctuation, blanks or controls
// (every byte of a multi-byte character belongs to one). Byte 0 is no delimiter to it, but the engine reads
// a column's text only up to its first 0.
constexpr std::array<bool, 256> kDelimiter = [] {
    std::array<bool, 256> delimiter{};
    for (int c = 1; c < 0x80; ++c)
        delimiter[std::size_t(c)] =
            !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    return delimiter;
}();

// Asks for the large pages behind a big array: the term tables are read at random, and with small pages
// nearly every lookup would also miss the address cache.
template <typename T> void adviseLargePages(std::vector<T> &array) {
#ifdef __linux__
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(array.data());
    const std::uintptr_t end = begin + array.capacity() * sizeof(T);
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1), last = end & ~(kLarge - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)array;
#endif
}

std::uint64_t hashOf(std::string_view bytes) {
    const std::uint64_t h = fnv1a(bytes);
    return h ^ (h >> 29);
}

std::size_t commonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Eight bytes of a term from `from` on, big-endian, zero-padded: terms compared on their first sixteen bytes
// so taken, then on the rest, sort bytewise.
std::uint64_t sortKey(std::string_view bytes, std::size_t from) {
    std::uint64_t key = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        key = (key << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    return key;
}

struct Ranked {
    std::uint64_t head = 0; // the first eight bytes
    std::uint64_t next = 0; // the eight after them
    std::uint32_t term = 0;
};

// The interior nodes, level by level, built as the engine's segment writer builds them: each leaf after the
// first adds to the lowest level the shortest prefix of its first term that is above the previous leaf's
// last term; a node that cannot take one more term leaves it to its parent and is followed by an empty one.
class InteriorTree {
public:
    explicit InteriorTree(std::size_t nodeSize) : m_nodeSize(nodeSize) {}

    bool empty() const { return m_levels.empty(); }

    void add(std::size_t level, std::string_view term) {
        if (level == m_levels.size())
            m_levels.emplace_back();
        if (m_levels[level].empty()) {
            m_levels[level].emplace_back();
            append(m_levels[level].back(), term, 0);
            return;
        }
        Node &node = m_levels[level].back();
        const std::size_t prefix = node.hasTerm ? commonPrefix(node.lastTerm, term) : 0;
        if (prefix >= term.size())
            throw std::logic_error("full-text index: interior terms out of order");
        const std::size_t suffix = term.size() - prefix;
        // The engine reserves room for the node's height and its first child ahead of the terms.
        const std::size_t required =
            kHeaderRoom + node.data.size() + varintLength(prefix) + varintLength(suffix) + suffix;
        if (required <= m_nodeSize || !node.hasTerm) {
            append(node, term, prefix);
            return;
        }
        add(level + 1, term);
        m_levels[level].emplace_back();
    }

    // Writes every level but the root into blocks from `next` on, the lowest first, and returns the root.
    std::string write(std::int64_t firstLeaf, std::int64_t &next, std::vector<std::string> &blocks) const {
        std::int64_t firstChild = firstLeaf;
        for (std::size_t level = 0;; ++level) {
            const std::vector<Node> &nodes = m_levels[level];
            const int height = int(level) + 1;
            if (level + 1 == m_levels.size())
                return header(height, firstChild) + nodes.front().data;
            const std::int64_t firstOfLevel = next;
            std::int64_t child = firstChild;
            for (const Node &node : nodes) {
                blocks.push_back(header(height, child) + node.data);
                ++next;
                child += node.entries + 1;
            }
            firstChild = firstOfLevel;
        }
    }

private:
    static constexpr std::size_t kHeaderRoom = 1 + 10;

    struct Node {
        std::string data; // the terms, without the header
        std::int64_t entries = 0;
        std::string lastTerm;
        bool hasTerm = false;
    };

    static void append(Node &node, std::string_view term, std::size_t prefix) {
        // The first term of a node is whole, with no prefix length.
        if (node.hasTerm)
            appendVarint(node.data, prefix);
        appendVarint(node.data, term.size() - prefix);
        node.data.append(term.substr(prefix));
        ++node.entries;
        node.lastTerm.assign(term);
        node.hasTerm = true;
    }

    static std::string header(int height, std::int64_t firstChild) {
        if (height >= 128)
            throw std::length_error("full-text index: too many levels");
        std::string out(1, char(height));
        appendVarint(out, std::uint64_t(firstChild));
        return out;
    }

    std::size_t m_nodeSize;
    std::vector<std::vector<Node>> m_levels; // m_levels[0]: the parents of the leaves
};

} // namespace

std::string Segment::endBlockValue() const {
    return std::to_string(endBlock) + ' ' + std::to_string(leafBytes);
}

// Calls visit(token, position) for every token of a column's text (up to its first 0), lower-cased as the
// tokenizer does; `lowered` is scratch space.
template <typename Visit> void forEachToken(std::string_view text, std::string &lowered, Visit visit) {
    std::uint32_t position = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && kDelimiter[static_cast<unsigned char>(text[at])])
            ++at;
        const std::size_t begin = at;
        bool capitals = false;
        while (at < text.size() && !kDelimiter[static_cast<unsigned char>(text[at])]) {
            capitals |= text[at] >= 'A' && text[at] <= 'Z';
            ++at;
        }
        if (at == begin)
            continue;
        std::string_view token = text.substr(begin, at - begin);
        if (capitals) {
            // The tokenizer lower-cases ASCII letters only.
            lowered.assign(token);
            for (char &ch : lowered)
                if (ch >= 'A' && ch <= 'Z')
                    ch = char(ch - 'A' + 'a');
            token = lowered;
        }
        visit(token, position++);
    }
}

// The distinct terms of one share of hash values and where each occurs, gathered row by row; then sorted,
// their occurrences grouped by term, and each term's doclist made from its group.
class IndexBuilder::Terms {
public:
    // `expected`: about how many words will be offered.
    explicit Terms(std::size_t expected) : m_slots(std::bit_ceil(std::max<std::size_t>(1024, expected)), 0) {
        // Room for as many terms as half the words without growing; most words of a dictionary's
        // articles are rare, so the terms are not far fewer.
        adviseLargePages(m_slots);
        m_found.reserve(expected);
        adviseLargePages(m_found);
        m_terms.reserve(expected / 2);
        adviseLargePages(m_terms);
    }

    std::string_view bytes(std::uint32_t term) const {
        return std::string_view(m_bytes).substr(m_terms[term].offset, m_terms[term].length);
    }

    void add(std::string_view token, std::uint64_t hash, std::uint32_t row, int column,
             std::uint32_t position) {
        if (position >= kPositionLimit)
            throw std::length_error("full-text index: a column of too many words");
        const std::uint32_t term = find(token, hash);
        ++m_terms[term].occurrences;
        m_found.push_back({term, row, (std::uint32_t(column) << kPositionBits) | position});
    }

    // Sorts the terms bytewise, as the engine does, and groups the occurrences by term; the terms' bytes
    // and groups are then laid out in that order, to be read straight through.
    void sort(const std::vector<std::int64_t> &docids) {
        m_order.reserve(m_terms.size());
        for (std::size_t i = 0; i < m_terms.size(); ++i) {
            const std::string_view term = bytes(std::uint32_t(i));
            m_order.push_back({sortKey(term, 0), sortKey(term, 8), std::uint32_t(i)});
        }
        std::sort(m_order.begin(), m_order.end(),
                  [this](const Ranked &a, const Ranked &b) { return lessByTerm(a, b); });
        // Where each term's group begins, then the occurrences put in their groups, in the order found
        // (row by row, column by column, position by position).
        std::size_t at = 0;
        m_sortedBytes.reserve(m_bytes.size());
        m_bytesEnd.reserve(m_order.size());
        m_groupEnd.reserve(m_order.size());
        for (const Ranked &ranked : m_order) {
            Term &term = m_terms[ranked.term];
            term.first = at;
            at += term.occurrences;
            m_groupEnd.push_back(at);
            m_sortedBytes.append(bytes(ranked.term));
            m_bytesEnd.push_back(m_sortedBytes.size());
        }
        m_grouped.reserve(m_found.size());
        adviseLargePages(m_grouped);
        m_grouped.resize(m_found.size());
        for (const Found &found : m_found)
            m_grouped[m_terms[found.term].first + m_terms[found.term].filled++] = {docids[found.row],
                                                                                   found.where};
        std::vector<Found>().swap(m_found);
        std::vector<Term>().swap(m_terms);
        std::string().swap(m_bytes);
        std::vector<std::uint64_t>().swap(m_slots);
    }

    // After sort(), by rank.
    std::size_t size() const { return m_order.size(); }
    std::string_view sortedBytes(std::size_t rank) const {
        const std::size_t begin = rank == 0 ? 0 : m_bytesEnd[rank - 1];
        return std::string_view(m_sortedBytes).substr(begin, m_bytesEnd[rank] - begin);
    }
    // Whether this share's term of rank a sorts before the other share's of rank b.
    bool less(std::size_t a, const Terms &other, std::size_t b) const {
        const Ranked &x = m_order[a], &y = other.m_order[b];
        if (x.head != y.head)
            return x.head < y.head;
        if (x.next != y.next)
            return x.next < y.next;
        return sortedBytes(a) < other.sortedBytes(b);
    }

    // The doclist of the term of this rank as the engine writes it: each row the difference of its docid
    // from the previous row's, then its positions, then a 0; the positions of a column after the first
    // follow a 1 and the column; each position is the difference from the previous one in its column, plus
    // 2.
    void doclist(std::size_t rank, std::string &list) const {
        list.clear();
        std::int64_t lastDocid = 0;
        std::uint32_t lastPosition = 0, lastColumn = 0;
        bool listed = false;
        for (std::size_t i = rank == 0 ? 0 : m_groupEnd[rank - 1]; i < m_groupEnd[rank]; ++i) {
            const auto [docid, where] = m_grouped[i];
            const std::uint32_t column = where >> kPositionBits, position = where & (kPositionLimit - 1);
            if (!listed || docid != lastDocid) {
                if (listed)
                    list += '\0';
                appendVarint(list, std::uint64_t(docid) - std::uint64_t(listed ? lastDocid : 0));
                listed = true;
                lastDocid = docid;
                lastColumn = 0;
                lastPosition = 0;
            }
            if (column > 0 && column != lastColumn) {
                list += '\1';
                appendVarint(list, column);
                lastColumn = column;
                lastPosition = 0;
            }
            appendVarint(list, std::uint64_t(position) - lastPosition + 2);
            lastPosition = position;
        }
        list += '\0';
    }

private:
    static constexpr int kPositionBits = 27;
    static constexpr std::uint32_t kPositionLimit = std::uint32_t(1) << kPositionBits;

    struct Term {
        std::size_t offset = 0; // in m_bytes
        std::uint32_t length = 0;
        std::uint32_t occurrences = 0;
        std::size_t first = 0; // of its group
        std::uint32_t filled = 0;
    };
    struct Found {
        std::uint32_t term;
        std::uint32_t row;
        std::uint32_t where; // the column above, the position below
    };

    // A slot holds the term's index + 1 in its low half (0: free) and the high half of its hash above.
    std::uint32_t find(std::string_view token, std::uint64_t hash) {
        const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = std::size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t held = m_slots[slot];
            if (held == 0) {
                Term term;
                term.offset = m_bytes.size();
                term.length = std::uint32_t(token.size());
                m_bytes.append(token);
                m_terms.push_back(term);
                m_slots[slot] = tag | std::uint64_t(m_terms.size());
                if (m_terms.size() * 2 > m_slots.size())
                    grow();
                return std::uint32_t(m_terms.size() - 1);
            }
            if ((held & 0xFFFFFFFF00000000ull) == tag) {
                const auto index = std::uint32_t(held & 0xFFFFFFFFu) - 1;
                if (bytes(index) == token)
                    return index;
            }
        }
    }

    void grow() {
        std::vector<std::uint64_t> slots(m_slots.size() * 2, 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = 0; i < m_terms.size(); ++i) {
            const std::uint64_t hash = hashOf(bytes(std::uint32_t(i)));
            std::size_t slot = std::size_t(hash) & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = (hash & 0xFFFFFFFF00000000ull) | std::uint64_t(i + 1);
        }
        m_slots = std::move(slots);
        adviseLargePages(m_slots);
    }

    std::vector<Term> m_terms;
    std::string m_bytes; // every term once
    std::vector<std::uint64_t> m_slots;
    std::vector<Found> m_found;
    struct Occurrence {
        std::int64_t docid;
        std::uint32_t where; // the column above, the position below
    };
    bool lessByTerm(const Ranked &a, const Ranked &b) const {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        return bytes(a.term) < bytes(b.term);
    }

    std::vector<Occurrence> m_grouped;
    std::vector<Ranked> m_order;
    std::string m_sortedBytes;           // the terms in order
    std::vector<std::size_t> m_bytesEnd; // where each ends in m_sortedBytes, by rank
    std::vector<std::size_t> m_groupEnd; // where each one's group ends in m_grouped, by rank
};

IndexBuilder::IndexBuilder(int columns, int threads)
    : m_columns(columns), m_threads(std::max(1, threads)), m_totals(std::size_t(columns) + 1, 0) {}

IndexBuilder::~IndexBuilder() = default;

void IndexBuilder::add(std::int64_t docid, std::span<const std::string_view> columns) {
    if (int(columns.size()) != m_columns)
        throw std::invalid_argument("full-text index: a row of another number of columns");
    if (m_rows > 0 && docid <= m_docids.back())
        throw std::invalid_argument("full-text index: rows out of docid order");
    m_docids.push_back(docid);
    std::string lowered;
    for (int c = 0; c < m_columns; ++c) {
        const std::string_view whole = columns[std::size_t(c)];
        // The engine reads a column's text only up to its first 0.
        const std::string_view text = whole.substr(0, std::min(whole.find('\0'), whole.size()));
        std::uint32_t words = 0;
        forEachToken(text, lowered, [&](std::string_view, std::uint32_t) { ++words; });
        m_sizes.push_back(words);
        // The engine keeps its totals in 32 bits and lets them wrap.
        m_totals[std::size_t(c)] += words;
        m_totals[std::size_t(m_columns)] += std::uint32_t(whole.size());
        m_text.append(text);
        m_ends.push_back(m_text.size());
    }
    ++m_rows;
}

std::string IndexBuilder::docsizeValue(std::size_t row) const {
    std::string out;
    for (int c = 0; c < m_columns; ++c)
        appendVarint(out, m_sizes[row * std::size_t(m_columns) + std::size_t(c)]);
    return out;
}

std::string IndexBuilder::statValue() const {
    std::string out;
    appendVarint(out, std::uint32_t(m_rows));
    for (const std::uint32_t total : m_totals)
        appendVarint(out, total);
    return out;
}

// The leaves as the engine's segment writer fills them: a term (prefix-compressed against the one before it
// in the leaf, the first whole) and its doclist go in while the leaf stays within the node size; a term that
// would overflow it starts the next leaf, so a term whose doclist is larger than a node has a leaf to itself.
Segment IndexBuilder::finish(int nodeSize, std::int64_t firstBlock) {
    // Each thread gathers the terms of its share of hash values from every row and sorts them; the shares
    // are then merged.
    const auto parts = std::size_t(m_threads);
    std::size_t words = 0;
    for (const std::uint32_t size : m_sizes)
        words += size;
    std::vector<Terms> shares;
    for (std::size_t part = 0; part < parts; ++part)
        shares.emplace_back(words / parts + words / (8 * parts) + 64);
    const auto gather = [&](std::size_t part) {
        Terms &terms = shares[part];
        std::string lowered;
        std::size_t begin = 0;
        for (std::size_t row = 0; row < m_rows; ++row)
            for (int c = 0; c < m_columns; ++c) {
                const std::size_t end = m_ends[row * std::size_t(m_columns) + std::size_t(c)];
                forEachToken(std::string_view(m_text).substr(begin, end - begin), lowered,
                             [&](std::string_view token, std::uint32_t position) {
                                 const std::uint64_t hash = hashOf(token);
                                 if ((hash >> 20) % parts == part)
                                     terms.add(token, hash, std::uint32_t(row), c, position);
                             });
                begin = end;
            }
        terms.sort(m_docids);
    };
    if (m_rows > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("full-text index: too many rows");
    {
        std::vector<std::future<void>> others;
        for (std::size_t part = 1; part < parts; ++part)
            others.push_back(std::async(std::launch::async, gather, part));
        std::exception_ptr failure;
        try {
            gather(0);
        } catch (...) {
            failure = std::current_exception();
        }
        for (std::future<void> &other : others) {
            try {
                other.get();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }
    std::string().swap(m_text);

    Segment segment;
    std::vector<std::size_t> next(parts, 0);
    // The share whose next term is the least; parts when every share is done.
    const auto least = [&] {
        std::size_t best = parts;
        for (std::size_t p = 0; p < parts; ++p) {
            if (next[p] >= shares[p].size())
                continue;
            if (best == parts) {
                best = p;
                continue;
            }
            if (shares[p].less(next[p], shares[best], next[best]))
                best = p;
        }
        return best;
    };
    const auto limit = std::size_t(nodeSize);
    InteriorTree tree(limit);
    std::int64_t block = firstBlock;
    std::string leaf;
    leaf.reserve(limit);
    std::string_view previous;
    std::string list;
    for (std::size_t p = least(); p < parts; p = least()) {
        const std::size_t rank = next[p]++;
        segment.empty = false;
        shares[p].doclist(rank, list);
        const std::string_view bytes = shares[p].sortedBytes(rank);
        std::size_t prefix = commonPrefix(previous, bytes);
        std::size_t required = varintLength(prefix) + varintLength(bytes.size() - prefix) +
                               (bytes.size() - prefix) + varintLength(list.size()) + list.size();
        if (!leaf.empty() && leaf.size() + required > limit) {
            segment.blocks.push_back(std::move(leaf));
            leaf = std::string();
            leaf.reserve(limit);
            ++block;
            tree.add(0, bytes.substr(0, prefix + 1));
            prefix = 0;
            required =
                1 + varintLength(bytes.size()) + bytes.size() + varintLength(list.size()) + list.size();
        }
        segment.leafBytes += std::int64_t(required);
        appendVarint(leaf, prefix);
        appendVarint(leaf, bytes.size() - prefix);
        leaf.append(bytes.substr(prefix));
        appendVarint(leaf, list.size());
        leaf.append(list);
        previous = bytes;
    }
    if (segment.empty)
        return segment;
    if (tree.empty()) {
        // One leaf: the root holds it, and the segment has no blocks.
        segment.root = std::move(leaf);
        return segment;
    }
    segment.blocks.push_back(std::move(leaf));
    segment.startBlock = firstBlock;
    segment.leavesEndBlock = block;
    ++block;
    segment.root = tree.write(firstBlock, block, segment.blocks);
    segment.endBlock = block - 1;
    return segment;
}

void writeTables(Database &db, std::string_view table, const IndexBuilder &rows, const Segment &segment) {
    const std::string name(table);
    if (!segment.empty) {
        Statement block = db.prepare("INSERT INTO " + name + "_segments (blockid, block) VALUES (?1, ?2)");
        for (std::size_t i = 0; i < segment.blocks.size(); ++i) {
            block.bindInt(1, segment.startBlock + std::int64_t(i));
            block.bindBlob(2, segment.blocks[i]);
            block.step();
            block.reset();
        }
        Statement dir = db.prepare("INSERT INTO " + name +
                                   "_segdir (level, idx, start_block, leaves_end_block, end_block, root) "
                                   "VALUES (0, 0, ?1, ?2, ?3, ?4)");
        dir.bindInt(1, segment.startBlock);
        dir.bindInt(2, segment.leavesEndBlock);
        dir.bindText(3, segment.endBlockValue());
        dir.bindBlob(4, segment.root);
        dir.step();
    }
    if (rows.rows() == 0)
        return; // the engine keeps no totals before the first row
    Statement size = db.prepare("INSERT INTO " + name + "_docsize (docid, size) VALUES (?1, ?2)");
    for (std::size_t i = 0; i < rows.rows(); ++i) {
        size.bindInt(1, rows.docid(i));
        size.bindBlob(2, rows.docsizeValue(i));
        size.step();
        size.reset();
    }
    Statement stat = db.prepare("INSERT INTO " + name + "_stat (id, value) VALUES (0, ?1)");
    stat.bindBlob(1, rows.statValue());
    stat.step();
}

} // namespace store::fts4
