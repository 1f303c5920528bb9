// An FTS4 index written by us rather than by the engine: the rows' words, tokenized as the engine's "simple"
// tokenizer does, gathered into one segment in the engine's own on-disk format (leaves of prefix-compressed
// terms and their lists of documents and positions, interior nodes above them), with the size of every row
// and the totals the engine keeps beside it. The bytes are those the engine's own merge of the same rows
// writes, so the engine reads, searches and merges the result as one of its own. Making the index this way
// costs one pass over the words and one sort of the distinct terms, where the engine's inserts write runs
// and merge them over and over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store {
class Database;
}

namespace store::fts4 {

// The engine's node size in a database of this page size (the page less what a page's own headers take).
constexpr int nodeSizeForPage(int pageSize) {
    return pageSize - 35;
}

// A finished segment, ready for the index's _segments and _segdir tables.
struct Segment {
    bool empty = true;               // no term at all: the engine writes no segment then
    std::int64_t startBlock = 0;     // the first block, 0 when the root holds the whole segment
    std::int64_t leavesEndBlock = 0; // the last leaf block
    std::int64_t endBlock = 0;       // the last block
    std::int64_t leafBytes = 0;      // the leaves' bytes in all
    std::string root;                // the root node, kept in the _segdir row
    std::vector<std::string> blocks; // blocks startBlock, startBlock + 1, …, endBlock

    // The _segdir row's end_block as FTS4 keeps it: the last block and the leaves' bytes, as text.
    std::string endBlockValue() const;
};

class IndexBuilder {
public:
    // `threads`: how many threads gather the terms (each the terms of its share of hash values).
    explicit IndexBuilder(int columns, int threads = 2);
    ~IndexBuilder();
    IndexBuilder(const IndexBuilder &) = delete;
    IndexBuilder &operator=(const IndexBuilder &) = delete;

    // Adds a row, its docid above every one added before (throws std::invalid_argument otherwise), its
    // columns' text as it would have been bound on insert.
    void add(std::int64_t docid, std::span<const std::string_view> columns);

    std::size_t rows() const { return m_rows; }
    // A row's _docsize value (the words in each column) and docid, in the order added.
    std::int64_t docid(std::size_t row) const { return m_docids[row]; }
    std::string docsizeValue(std::size_t row) const;
    // The _stat row's value (id 0): the rows, the words of each column, the bytes of all columns.
    std::string statValue() const;

    // Writes the segment, its blocks numbered from firstBlock. Call once.
    Segment finish(int nodeSize, std::int64_t firstBlock = 1);

private:
    class Terms;

    int m_columns;
    int m_threads;
    std::size_t m_rows = 0;
    std::vector<std::int64_t> m_docids;
    std::vector<std::uint32_t> m_sizes;  // words per column, m_columns a row
    std::vector<std::uint32_t> m_totals; // words per column, then bytes, all rows (as the engine: mod 2^32)
    std::string m_text;                  // every row's columns, up to the first 0 of each
    std::vector<std::size_t> m_ends;     // where each column ends in m_text, m_columns a row
};

// Fills the engine's tables behind an FTS4 table just created and still empty (`table`, schema-qualified
// if need be, as "temp.name") with the builder's rows and its segment, written whole as one segment of the
// lowest level, blocks in blockid order. Throws EngineError.
void writeTables(Database &db, std::string_view table, const IndexBuilder &rows, const Segment &segment);

} // namespace store::fts4
