#include "store/building/fts4segment.h"

#include "store/core/database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace store::fts4 {

namespace {

// The engine's varint: seven bits a byte, low bits first, the top bit set on every byte but the last.
void putVarint(std::string &out, std::uint64_t value) {
    do {
        unsigned char byte = value & 0x7F;
        value >>= 7;
        if (value != 0)
            byte |= 0x80;
        out += char(byte);
    } while (value != 0);
}

std::size_t varintLength(std::uint64_t value) {
    std::size_t n = 1;
    while (value >>= 7)
        ++n;
    return n;
}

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

std::uint64_t hashOf(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h ^ (h >> 29);
}

std::size_t commonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The first eight bytes of a term, big-endian, zero-padded: terms compared on it first sort bytewise.
std::uint64_t sortKey(std::string_view bytes) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    return key;
}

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
            putVarint(node.data, prefix);
        putVarint(node.data, term.size() - prefix);
        node.data.append(term.substr(prefix));
        ++node.entries;
        node.lastTerm.assign(term);
        node.hasTerm = true;
    }

    static std::string header(int height, std::int64_t firstChild) {
        if (height >= 128)
            throw std::length_error("full-text index: too many levels");
        std::string out(1, char(height));
        putVarint(out, std::uint64_t(firstChild));
        return out;
    }

    std::size_t m_nodeSize;
    std::vector<std::vector<Node>> m_levels; // m_levels[0]: the parents of the leaves
};

} // namespace

std::string Segment::endBlockValue() const {
    return std::to_string(endBlock) + ' ' + std::to_string(leafBytes);
}

IndexBuilder::IndexBuilder(int columns)
    : m_columns(columns), m_totals(std::size_t(columns) + 1, 0), m_slots(1024, 0) {}

std::uint32_t IndexBuilder::termFor(std::string_view bytes) {
    const std::uint64_t hash = hashOf(bytes);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = std::size_t(hash) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = m_slots[slot];
        if (held == 0) {
            Term term;
            term.hash = hash;
            term.offset = m_termBytes.size();
            term.length = std::uint32_t(bytes.size());
            m_termBytes.append(bytes);
            m_terms.push_back(std::move(term));
            m_slots[slot] = std::uint32_t(m_terms.size());
            if (m_terms.size() * 2 > m_slots.size())
                grow();
            return std::uint32_t(m_terms.size() - 1);
        }
        const Term &term = m_terms[held - 1];
        if (term.hash == hash && termBytes(term) == bytes)
            return held - 1;
    }
}

void IndexBuilder::grow() {
    std::vector<std::uint32_t> slots(m_slots.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < m_terms.size(); ++i) {
        std::size_t slot = std::size_t(m_terms[i].hash) & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = std::uint32_t(i + 1);
    }
    m_slots = std::move(slots);
}

// Appends a position to the term's doclist as the engine's pending lists do: a row starts with the
// difference of its docid from the previous row's and ends with a 0; the positions of a column after the
// first follow a 1 and the column; each position is the difference from the previous one in its column,
// plus 2.
void IndexBuilder::addToken(std::string_view token, std::int64_t docid, int column, std::uint32_t position) {
    Term &term = m_terms[termFor(token)];
    std::string &list = term.list;
    if (!term.listed || term.lastDocid != docid) {
        if (term.listed)
            list += '\0';
        putVarint(list, std::uint64_t(docid) - std::uint64_t(term.listed ? term.lastDocid : 0));
        term.listed = true;
        term.lastDocid = docid;
        term.lastColumn = 0;
        term.lastPosition = 0;
    }
    if (column > 0 && column != term.lastColumn) {
        list += '\1';
        putVarint(list, std::uint64_t(column));
        term.lastColumn = column;
        term.lastPosition = 0;
    }
    putVarint(list, std::uint64_t(position) - term.lastPosition + 2);
    term.lastPosition = position;
}

void IndexBuilder::add(std::int64_t docid, std::span<const std::string_view> columns) {
    if (int(columns.size()) != m_columns)
        throw std::invalid_argument("full-text index: a row of another number of columns");
    if (m_rows > 0 && docid <= m_docids.back())
        throw std::invalid_argument("full-text index: rows out of docid order");
    m_docids.push_back(docid);
    for (int c = 0; c < m_columns; ++c) {
        const std::string_view whole = columns[std::size_t(c)];
        const std::string_view text = whole.substr(0, std::min(whole.find('\0'), whole.size()));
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
                m_lowered.assign(token);
                for (char &ch : m_lowered)
                    if (ch >= 'A' && ch <= 'Z')
                        ch = char(ch - 'A' + 'a');
                token = m_lowered;
            }
            addToken(token, docid, c, position++);
        }
        m_sizes.push_back(position);
        // The engine keeps its totals in 32 bits and lets them wrap.
        m_totals[std::size_t(c)] += position;
        m_totals[std::size_t(m_columns)] += std::uint32_t(whole.size());
    }
    ++m_rows;
}

std::string IndexBuilder::docsizeValue(std::size_t row) const {
    std::string out;
    for (int c = 0; c < m_columns; ++c)
        putVarint(out, m_sizes[row * std::size_t(m_columns) + std::size_t(c)]);
    return out;
}

std::string IndexBuilder::statValue() const {
    std::string out;
    putVarint(out, std::uint32_t(m_rows));
    for (const std::uint32_t total : m_totals)
        putVarint(out, total);
    return out;
}

// The leaves as the engine's segment writer fills them: a term (prefix-compressed against the one before it
// in the leaf, the first whole) and its doclist go in while the leaf stays within the node size; a term that
// would overflow it starts the next leaf, so a term whose doclist is larger than a node has a leaf to itself.
Segment IndexBuilder::finish(int nodeSize, std::int64_t firstBlock) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
    order.reserve(m_terms.size());
    for (std::size_t i = 0; i < m_terms.size(); ++i)
        order.emplace_back(sortKey(termBytes(m_terms[i])), std::uint32_t(i));
    std::sort(order.begin(), order.end(), [this](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return termBytes(m_terms[a.second]) < termBytes(m_terms[b.second]);
    });

    Segment segment;
    segment.empty = order.empty();
    if (segment.empty)
        return segment;
    const auto limit = std::size_t(nodeSize);
    InteriorTree tree(limit);
    std::int64_t next = firstBlock;
    std::string leaf;
    leaf.reserve(limit);
    std::string_view previous;
    for (const auto &[key, index] : order) {
        Term &term = m_terms[index];
        term.list += '\0'; // the end of the last row
        const std::string_view bytes = termBytes(term);
        std::size_t prefix = commonPrefix(previous, bytes);
        std::size_t required = varintLength(prefix) + varintLength(bytes.size() - prefix) +
                               (bytes.size() - prefix) + varintLength(term.list.size()) + term.list.size();
        if (!leaf.empty() && leaf.size() + required > limit) {
            segment.blocks.push_back(std::move(leaf));
            leaf = std::string();
            leaf.reserve(limit);
            ++next;
            tree.add(0, bytes.substr(0, prefix + 1));
            prefix = 0;
            required = 1 + varintLength(bytes.size()) + bytes.size() + varintLength(term.list.size()) +
                       term.list.size();
        }
        segment.leafBytes += std::int64_t(required);
        putVarint(leaf, prefix);
        putVarint(leaf, bytes.size() - prefix);
        leaf.append(bytes.substr(prefix));
        putVarint(leaf, term.list.size());
        leaf.append(term.list);
        std::string().swap(term.list);
        previous = bytes;
    }
    if (tree.empty()) {
        // One leaf: the root holds it, and the segment has no blocks.
        segment.root = std::move(leaf);
        return segment;
    }
    segment.blocks.push_back(std::move(leaf));
    segment.startBlock = firstBlock;
    segment.leavesEndBlock = next;
    ++next;
    segment.root = tree.write(firstBlock, next, segment.blocks);
    segment.endBlock = next - 1;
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
