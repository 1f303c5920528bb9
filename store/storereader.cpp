#include "store/storereader.h"

#include "store/cipher.h"
#include "store/openfailuretext.h"
#include "store/wordindex.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace store {

namespace {
QByteArray sql(const char *pattern, DictTable table) {
    return QByteArray(pattern).replace("%TABLE%", tableName(table)).replace("%LIST%", wordListTable(table));
}

// The word list's order: bytes (shorter first on a common beginning), then code.
bool hitLess(const HeadwordHit &a, const HeadwordHit &b) {
    const int c = std::memcmp(a.bytes.constData(), b.bytes.constData(),
                              size_t(std::min(a.bytes.size(), b.bytes.size())));
    if (c != 0)
        return c < 0;
    if (a.bytes.size() != b.bytes.size())
        return a.bytes.size() < b.bytes.size();
    return a.code < b.code;
}

bool matches(const QByteArray &headword, const QByteArray &key, HeadwordMatch match) {
    return match == HeadwordMatch::Exact ? headword == key : headword.startsWith(key);
}

} // namespace

StoreReader StoreReader::open(const QString &storePath, const QByteArray &password) {
    SqlDatabase db = SqlDatabase::open(storePath, SqlDatabase::Mode::ReadOnly);
    try {
        unlockStore(db, password);
        // Any other failure to read the first page (a lock held too long) shows here, with its own code.
        db.exec("SELECT count(*) FROM sqlite_master");
    } catch (const StoreError &e) {
        throw openFailure(e);
    }
    return StoreReader(std::move(db));
}

void StoreReader::requireUser(const QString &userName) {
    SqlStatement user = m_db.prepare("SELECT blocked FROM Users WHERE name = ?1");
    user.bindText(1, userName);
    if (!user.step())
        throw StoreError(kBadLogin, QStringLiteral("Unknown user %1").arg(userName));
    if (user.int64(0) != 0)
        throw StoreError(kUserBlocked, QStringLiteral("User %1 is blocked").arg(userName));
}

bool StoreReader::usesWordList(DictTable table) {
    std::optional<bool> &known = m_listCurrent[table == DictTable::Ru ? 0 : 1];
    if (!known) {
        try {
            known = wordListIsCurrent(m_db, table);
        } catch (const StoreError &) {
            known = false; // no list bookkeeping at all: the table is all there is
        }
    }
    return *known;
}

std::vector<HeadwordHit> StoreReader::findHeadwords(DictTable table, const QByteArray &key,
                                                    HeadwordMatch match, qint64 limit) {
    std::vector<HeadwordHit> hits;
    if (limit <= 0)
        return hits;
    if (usesWordList(table)) {
        // Rows that begin with the key stand together from the first one not below it; the index on wrd
        // (whose entries end in pos) gives them in list order.
        SqlStatement q =
            m_db.prepare(match == HeadwordMatch::Exact
                             ? sql("SELECT wrd, code FROM %LIST% WHERE wrd = ?1 ORDER BY wrd, pos", table)
                             : sql("SELECT wrd, code FROM %LIST% WHERE wrd >= ?1 ORDER BY wrd, pos", table));
        q.bindBlob(1, key);
        while (qint64(hits.size()) < limit && q.step()) {
            QByteArray bytes = q.bytes(0);
            if (!matches(bytes, key, match))
                break;
            hits.push_back({std::move(bytes), q.int64(1)});
        }
        return hits;
    }

    // The table itself, unsorted: every row whose stored bytes begin with the key is a candidate (a headword
    // as read is a beginning of its stored bytes), then the reading rule decides and the list order is
    // restored.
    SqlStatement q = m_db.prepare(
        sql("SELECT wrd, code FROM %TABLE% WHERE wrd IS NOT NULL AND substr(CAST(wrd AS BLOB), 1, ?2) = ?1",
            table));
    q.bindBlob(1, key);
    q.bind(2, key.size());
    while (q.step()) {
        QByteArray bytes = characterValueBytes(q.bytes(0));
        if (matches(bytes, key, match))
            hits.push_back({std::move(bytes), q.int64(1)});
    }
    if (qint64(hits.size()) > limit) {
        std::partial_sort(hits.begin(), hits.begin() + limit, hits.end(), hitLess);
        hits.resize(size_t(limit));
    } else {
        std::sort(hits.begin(), hits.end(), hitLess);
    }
    return hits;
}

std::vector<HeadwordHit> StoreReader::lookUp(DictTable table, const QString &word, HeadwordMatch match,
                                             qint64 limit) {
    std::vector<HeadwordHit> hits =
        findHeadwords(table, encodeFieldKey(word, kHeadwordFieldSize, true), match, limit);
    const QString lower = word.toLower();
    if (hits.empty() && lower != word)
        hits = findHeadwords(table, encodeFieldKey(lower, kHeadwordFieldSize, true), match, limit);
    return hits;
}

FieldText StoreReader::article(DictTable table, qint64 code) {
    SqlStatement q = m_db.prepare(sql("SELECT text FROM %TABLE% WHERE code = ?1", table));
    q.bind(1, code);
    if (!q.step() || q.isNull(0))
        return std::nullopt;
    return readMemoField(q.bytes(0));
}

QString describeOpenFailure(const StoreError &error, const QString &storePath) {
    return QString::fromStdString(
        describeOpenFailure(error.code(), QFile::encodeName(storePath).toStdString(), error.text().toStdString()));
}

} // namespace store
