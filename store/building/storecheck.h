// Checks a whole store and says what it found: the engine's integrity check, the schema against the one the
// builder makes, each dictionary table's text against the reading rule (unreadable and not strictly UTF-8
// values, null and empty headwords, duplicate headwords; null and empty articles are counted, as import
// accepts them), each word list against its table
// (current, same rows, sorted, no orphaned codes either way, each folded key right) and its index of near
// spellings against the list, each article index against its table's articles
// (fulltextindex.h; a store without one is told so), the Users and Setups rows, and the record of sources
// when the store keeps one (older stores do not, which is no fault). Reads only; each table is read once
// (twice when it has an article index). Store failures while checking become problems of the report, not
// exceptions.
#pragma once

#include <QStringList>

namespace store {

class SqlDatabase;

struct CheckReport {
    QStringList lines;    // one line per check, in order, for the reader
    QStringList problems; // one line per problem found; empty for a clean store
    bool clean() const { return problems.isEmpty(); }
};

CheckReport checkStore(SqlDatabase &db);

} // namespace store
