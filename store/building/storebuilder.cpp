#include "store/building/storebuilder.h"

#include "formats/tsvsource.h"
#include "store/building/fulltextindex.h"
#include "store/building/storesources.h"
#include "store/core/engine.h"
#include "store/core/openfailuretext.h"
#include "store/core/storecodes.h"
#include "store/file/keyfile.h"
#include "store/file/schema.h"
#include "store/file/sqlite.h"
#include "store/file/wordindex.h"
#include "store/file/writerlock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// How often (in rows) the progress callback hears about the work.
constexpr qint64 kProgressEvery = 4096;

// Remembers which headwords a table holds, by index into the keys gathered for its word list, so a repeated
// one is found in constant time without a second copy of every headword. Open addressing over (hash, index).
class HeadwordSet {
public:
    explicit HeadwordSet(const WordListKeys &keys) : m_keys(keys) { m_slots.resize(1 << 16); }

    // The index of an earlier key equal to key `index`, or -1 after remembering this one. Null keys are
    // ignored.
    qint64 insert(qint64 index) {
        if (m_keys.isNull(index))
            return -1;
        if ((m_used + 1) * 2 > qint64(m_slots.size()))
            grow();
        const QByteArrayView key = m_keys.key(index);
        const quint32 hash = quint32(qHash(key, 0));
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.indexPlusOne == 0) {
                slot = Slot{hash, quint32(index + 1)};
                ++m_used;
                return -1;
            }
            if (slot.hash == hash && m_keys.key(slot.indexPlusOne - 1) == key)
                return slot.indexPlusOne - 1;
        }
    }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 indexPlusOne = 0; // 0: empty
    };

    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.indexPlusOne == 0)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].indexPlusOne != 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    const WordListKeys &m_keys;
    std::vector<Slot> m_slots;
    qint64 m_used = 0;
};

// Writes one dictionary table of the new store: rows carried over from an old store, then entries from
// sources, each headword also gathered for the word list written at the end.
class TableWriter {
public:
    TableWriter(SqlDatabase &db, DictTable table, bool checkDuplicates, const ImportOptions &options,
                const QElapsedTimer &clock)
        : m_db(db), m_table(table), m_options(options), m_clock(clock) {
        m_batch = db.prepare(insertSql(kBatchRows));
        if (checkDuplicates)
            m_seen.emplace(m_keys);
    }

    // Copies the table's rows from the old store at `oldPath`, codes and all, and its place in the code
    // sequence.
    void copyFrom(SqlDatabase &old, const QString &oldPath) {
        const QByteArray name = tableName(m_table);
        // A failure on the old store's side is told as such; one writing the new store is not.
        auto reading = [&oldPath](auto &&step) {
            try {
                return step();
            } catch (const StoreError &e) {
                throw BuildError(
                    QStringLiteral("%1: cannot read the existing store: %2").arg(oldPath, e.text()));
            }
        };
        qint64 estimate = 0;
        SqlStatement rows = reading([&] {
            SqlStatement size = old.prepare("SELECT max(code) FROM " + name);
            if (size.step())
                estimate = size.int64(0);
            SqlStatement sequence = old.prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1");
            sequence.bindText(1, QString::fromLatin1(name));
            if (sequence.step())
                m_nextCode = sequence.int64(0) + 1;
            return old.prepare("SELECT wrd, text, code FROM " + name + " ORDER BY code");
        });
        while (reading([&] { return rows.step(); })) {
            const qint64 code = rows.int64(2);
            const bool nullWord = rows.isNull(0);
            const QByteArray word = rows.bytes(0);
            const QByteArray text = rows.bytes(1);
            insertRow(nullWord ? nullptr : &word, rows.isNull(1) ? nullptr : &text, code);
            m_keys.add(nullWord ? nullptr : &word, code);
            if (m_seen)
                m_seen->insert(m_keys.size() - 1); // duplicates already there were accepted once; keep them
            m_nextCode = std::max(m_nextCode, code + 1);
            if (++m_rows % kProgressEvery == 0)
                report(ImportProgress::Stage::Copying, m_rows, std::max(estimate, m_rows));
        }
        flush();
        m_oldRows = m_rows;
        // Codes are never given out twice, not even those of rows deleted before.
        if (m_nextCode == 1)
            return;
        SqlStatement sequence =
            m_db.prepare("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                         "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
        sequence.bindText(1, QString::fromLatin1(name));
        sequence.bind(2, m_nextCode - 1);
        sequence.step();
        SqlStatement raise = m_db.prepare("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
        raise.bindText(1, QString::fromLatin1(name));
        raise.bind(2, m_nextCode - 1);
        raise.step();
    }

    // Appends every entry of the source; `bytesBefore` and `bytesAll` place it among the table's sources.
    // Returns the rows it gave.
    qint64 read(EntrySource &source, qint64 bytesBefore, qint64 bytesAll) {
        const qint64 before = m_rows;
        source.open();
        m_origins.push_back({m_keys.size(), source.path()});
        SourceEntry entry;
        while (source.next(entry)) {
            const qint64 code = m_nextCode++;
            insertRow(&entry.headword, entry.article.isEmpty() ? nullptr : &entry.article, code);
            m_keys.add(&entry.headword, code);
            m_lines.push_back(entry.line);
            if (m_seen) {
                const qint64 earlier = m_seen->insert(m_keys.size() - 1);
                if (earlier >= 0)
                    failDuplicate(source.path(), entry.line, earlier);
            }
            if (++m_rows % kProgressEvery == 0)
                report(ImportProgress::Stage::Reading, bytesBefore + source.bytesRead(), bytesAll);
        }
        flush();
        report(ImportProgress::Stage::Reading, bytesBefore + source.bytesRead(), bytesAll);
        return m_rows - before;
    }

    void writeList() {
        writeWordList(m_db, m_table, ListPlacement::InStore, m_keys, [this](qint64 done, qint64 total) {
            report(ImportProgress::Stage::Sorting, done, total);
        });
    }

    // From the articles of every row written, carried over or read: the index holds exactly the table's
    // articles.
    void prepareArticleIndex() { m_articles.prepareIndex(m_db); }

    void writeArticleIndex() {
        writeFullTextIndex(m_db, m_table, m_articles, [this](qint64 done, qint64 total) {
            report(ImportProgress::Stage::Indexing, done, total);
        });
    }

    qint64 rows() const { return m_rows; }
    qint64 added() const { return m_rows - m_oldRows; }

private:
    struct Origin {
        qint64 firstKey; // the first key read from this source
        QString path;
    };

    // Rows go in by the batch: one statement for many rows costs the engine much less per row (the code
    // sequence, for one, is written once per statement).
    static constexpr int kBatchRows = 64;
    struct PendingRow {
        QByteArray word;
        QByteArray text;
        bool nullWord = false;
        bool nullText = false;
        qint64 code = 0;
    };

    QByteArray insertSql(int rows) const {
        QByteArray sql =
            QByteArray("INSERT INTO ") + tableName(m_table) + " (wrd, text, code) VALUES (?, ?, ?)";
        for (int i = 1; i < rows; ++i)
            sql += ", (?, ?, ?)";
        return sql;
    }

    static void keep(QByteArray &slot, const QByteArray *bytes) {
        // Reuses the slot's allocation: no memory traffic per row once the batch has been filled once.
        slot.resize(bytes ? bytes->size() : 0);
        if (bytes && !bytes->isEmpty())
            std::memcpy(slot.data(), bytes->constData(), size_t(bytes->size()));
    }

    void insertRow(const QByteArray *word, const QByteArray *text, qint64 code) {
        PendingRow &row = m_pending[size_t(m_pendingCount)];
        keep(row.word, word);
        keep(row.text, text);
        row.nullWord = !word;
        row.nullText = !text;
        row.code = code;
        m_articles.add(code, text);
        if (++m_pendingCount == kBatchRows)
            flush();
    }

    void flush() {
        if (m_pendingCount == 0)
            return;
        SqlStatement tail;
        if (m_pendingCount < kBatchRows)
            tail = m_db.prepare(insertSql(m_pendingCount));
        SqlStatement &insert = m_pendingCount < kBatchRows ? tail : m_batch;
        for (int i = 0; i < m_pendingCount; ++i) {
            const PendingRow &row = m_pending[size_t(i)];
            row.nullWord ? insert.bindNull(3 * i + 1) : insert.bindBlob(3 * i + 1, row.word);
            row.nullText ? insert.bindNull(3 * i + 2) : insert.bindBlob(3 * i + 2, row.text);
            insert.bind(3 * i + 3, row.code);
        }
        insert.step();
        insert.reset();
        m_pendingCount = 0;
    }

    [[noreturn]] void failDuplicate(const QString &path, qint64 line, qint64 earlier) const {
        const QString where = QStringLiteral("%1:%2: duplicate headword").arg(path).arg(line);
        if (earlier < m_oldRows)
            throw SourceError(
                QStringLiteral("%1 (already in the store, code %2)").arg(where).arg(m_keys.code(earlier)));
        const qint64 earlierLine = m_lines[size_t(earlier - m_oldRows)];
        auto origin = m_origins.cend();
        while (origin != m_origins.cbegin() && (origin - 1)->firstKey > earlier)
            --origin;
        const QString &earlierPath = (origin - 1)->path;
        if (earlierPath == path)
            throw SourceError(QStringLiteral("%1 (first on line %2)").arg(where).arg(earlierLine));
        throw SourceError(QStringLiteral("%1 (first at %2:%3)").arg(where, earlierPath).arg(earlierLine));
    }

    void report(ImportProgress::Stage stage, qint64 done, qint64 total) const {
        if (!m_options.progress)
            return;
        ImportProgress p;
        p.stage = stage;
        p.table = m_table;
        p.rows = m_rows;
        p.done = done;
        p.total = total;
        p.seconds = double(m_clock.nsecsElapsed()) / 1e9;
        m_options.progress(p);
    }

    SqlDatabase &m_db;
    DictTable m_table;
    const ImportOptions &m_options;
    const QElapsedTimer &m_clock;
    SqlStatement m_batch;
    std::vector<PendingRow> m_pending = std::vector<PendingRow>(kBatchRows);
    int m_pendingCount = 0;
    ArticleGatherer m_articles{m_table};
    WordListKeys m_keys;
    std::optional<HeadwordSet> m_seen;
    std::vector<qint64> m_lines; // source line of each key read from a source, in order
    std::vector<Origin> m_origins;
    qint64 m_rows = 0;
    qint64 m_oldRows = 0;
    qint64 m_nextCode = 1;
};

// Users and Setups of the old store, row for row; Setups.Lang set as asked.
void carrySettings(SqlDatabase &db, SqlDatabase *old, std::optional<int> lang) {
    if (old) {
        SqlStatement users = old->prepare("SELECT name, blocked FROM Users ORDER BY rowid");
        SqlStatement addUser = db.prepare("INSERT INTO Users (name, blocked) VALUES (?1, ?2)");
        while (users.step()) {
            addUser.bindText(1, QString::fromUtf8(users.bytes(0)));
            addUser.bind(2, users.int64(1));
            addUser.step();
            addUser.reset();
        }
        SqlStatement setups = old->prepare("SELECT Lang FROM Setups ORDER BY rowid");
        SqlStatement addSetup = db.prepare("INSERT INTO Setups (Lang) VALUES (?1)");
        while (setups.step()) {
            setups.isNull(0) ? addSetup.bindNull(1) : addSetup.bind(1, setups.int64(0));
            addSetup.step();
            addSetup.reset();
        }
    } else {
        SqlStatement user = db.prepare("INSERT INTO Users (name, blocked) VALUES (?1, 0)");
        user.bindText(1, QString::fromLatin1(kStoreUserDefault));
        user.step();
    }
    if (lang) {
        // The program reads and writes the first row in natural order.
        SqlStatement any = db.prepare("SELECT 1 FROM Setups LIMIT 1");
        SqlStatement set = db.prepare(
            any.step() ? "UPDATE Setups SET Lang = ?1 WHERE rowid = (SELECT min(rowid) FROM Setups)"
                       : "INSERT INTO Setups (Lang) VALUES (?1)");
        set.bind(1, *lang);
        set.step();
    }
}

bool syncPath(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// -1 when a source does not know its size.
qint64 totalBytes(const std::vector<std::unique_ptr<EntrySource>> &sources) {
    qint64 sum = 0;
    for (const auto &source : sources) {
        if (source->totalBytes() < 0)
            return -1;
        sum += source->totalBytes();
    }
    return sum;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The directories of a path that do not exist yet, made owner-only whatever the umask (a store's directory
// holds nothing for others), and removed again, if still empty, when the work fails.
class MadeDirectories {
public:
    explicit MadeDirectories(const QString &path) {
        QStringList missing;
        QString at = QDir::cleanPath(QDir(path).absolutePath());
        while (!QFileInfo::exists(at) && !QFileInfo(at).isSymLink()) {
            missing.prepend(at);
            const QString parent = QFileInfo(at).path();
            if (parent == at)
                break;
            at = parent;
        }
        for (const QString &dir : missing) {
            const QByteArray native = QFile::encodeName(dir);
            if (::mkdir(native.constData(), 0700) != 0) {
                const int error = errno;
                removeMade();
                throw BuildError(
                    QStringLiteral("%1: cannot create the directory: %2").arg(dir, systemReason(error)));
            }
            ::chmod(native.constData(), 0700);
            m_made.push_back(dir);
        }
    }
    ~MadeDirectories() {
        if (!m_kept)
            removeMade();
    }
    MadeDirectories(const MadeDirectories &) = delete;
    MadeDirectories &operator=(const MadeDirectories &) = delete;
    void keep() { m_kept = true; }

private:
    void removeMade() {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
        m_made.clear();
    }
    QStringList m_made;
    bool m_kept = false;
};

// The new store's file, made before the engine opens it so that it is the owner's alone from the start.
void createPrivateFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw BuildError(QStringLiteral("%1: cannot create: %2").arg(path, systemReason(errno)));
    ::fchmod(fd, 0600);
    ::close(fd);
}

// Why the store's path cannot be looked at (a directory on the way that this user may not enter), or
// empty when it can.
QString unreachable(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 || errno == ENOENT || errno == ENOTDIR)
        return QString();
    return QStringLiteral("%1: %2").arg(path, systemReason(errno));
}

// A key file made for a store that was then not put in place would be left without its store (and keep its
// directory from being removed): it goes with the failed work.
void forgetNewKey(const QString &keyFile, ImportResult &result) {
    if (result.keyFileCreated)
        QFile::remove(keyFile);
    result.keyFileCreated = false;
}

} // namespace

QString temporaryStorePath(const QString &targetDirectory) {
    return QDir(targetDirectory)
        .filePath(QStringLiteral(".%1.build-%2").arg(QLatin1String(kStoreFileName)).arg(::getpid()));
}

std::vector<LeftoverTemporary> leftoverTemporaries(const QString &targetDirectory) {
    std::vector<LeftoverTemporary> found;
    const QString prefix = QStringLiteral(".%1.build-").arg(QLatin1String(kStoreFileName));
    const QDir dir(targetDirectory);
    for (const QFileInfo &file :
         dir.entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        bool ok = false;
        const qint64 pid = file.fileName().mid(prefix.size()).toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        LeftoverTemporary leftover;
        leftover.path = file.filePath();
        leftover.pid = pid;
        leftover.processAlive = ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
        leftover.bytes = file.size();
        found.push_back(leftover);
    }
    return found;
}

ImportResult importStore(ImportOptions options) {
    QElapsedTimer timer;
    timer.start();
    ImportResult result;

    const QDir dir(options.targetDirectory);
    const QString target = dir.filePath(QLatin1String(kStoreFileName));
    if (const QString why = unreachable(target); !why.isEmpty())
        throw BuildError(why);
    MadeDirectories madeDirectories(options.targetDirectory);

    // Everything from here to the rename happens under the writers' lock: two imports at once would each
    // start from the same old store and the second rename would lose the first one's entries.
    WriterLock::Failure lockFailure;
    WriterLock lock =
        WriterLock::take(target, options.lockWaitMilliseconds, options.onLockWait, &lockFailure);
    if (!lock.held()) {
        if (!lockFailure.busy)
            throw BuildError(lockFailure.reason);
        throw BuildError(
            QStringLiteral("%1: another writer (process %2) is still changing the store after %3 s; "
                           "nothing was changed: try again when it has finished")
                .arg(target)
                .arg(lockFailure.holder)
                .arg(options.lockWaitMilliseconds / 1000));
    }
    // Under the lock no other writer is at work: a temporary store whose writer is gone was left by a
    // killed one.
    for (const LeftoverTemporary &leftover : leftoverTemporaries(options.targetDirectory))
        if (!leftover.processAlive)
            QFile::remove(leftover.path);

    const bool storeThere = QFileInfo(target).isFile();
    if (options.mustBeNew && QFileInfo::exists(target))
        throw BuildError(QStringLiteral("%1 exists already").arg(target));
    const bool keepOld = options.existing != ExistingStore::Discard && storeThere;

    QByteArray password;
    bool newKey = false;
    if (QFileInfo::exists(options.keyFile) || keepOld) {
        QString why;
        const auto existing = readKeyFile(options.keyFile, &why);
        if (!existing)
            throw BuildError(
                keepOld
                    ? QStringLiteral("%1 (the existing store %2 cannot be read without it)").arg(why, target)
                    : why);
        password = *existing;
    } else {
        password = generatePassword();
        newKey = true;
    }

    const auto forgetPassword = qScopeGuard([&] { wipeSecret(password); });
    std::optional<SqlDatabase> old;
    if (keepOld) {
        try {
            old = SqlDatabase::open(target, SqlDatabase::Mode::ReadOnly);
            try {
                unlockStore(*old, password);
                old->exec("BEGIN"); // one consistent view of the old store for the whole copy
                old->exec("SELECT count(*) FROM sqlite_master");
            } catch (const StoreError &e) {
                throw StoreError(openFailureCode(e.code()), e.text());
            }
        } catch (const StoreError &e) {
            // The words the tools and the program use for a store that will not open: a wrong key file
            // reads as a wrong password, not as the engine's "file is not a database".
            const std::string text = describeOpenFailure(e.code(), QFile::encodeName(target).toStdString(),
                                                         e.text().toStdString());
            throw BuildError(
                QString::fromStdString(text) +
                (e.code() == kBadLogin ? QStringLiteral(" (key file %1)").arg(options.keyFile) : QString()));
        }
    }

    const QString temporary = temporaryStorePath(options.targetDirectory);
    QFile::remove(temporary);
    try {
        {
            createPrivateFile(temporary);
            SqlDatabase db = SqlDatabase::open(temporary, SqlDatabase::Mode::CreateNew);
            unlockStore(db, password);
            // The file is private until the rename; durability comes from the fsync before it. A larger page
            // cache keeps the word lists' pages in memory while their indexes are made.
            db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;"
                    "PRAGMA temp_store = MEMORY;");
            db.exec("BEGIN");
            createSchema(db);
            createSourcesTable(db);
            carrySettings(db, old ? &*old : nullptr, options.lang);
            // Where the entries came from: the old store's record of each table it keeps rows of, then
            // every file read now.
            const std::optional<std::vector<SourceRecord>> oldRecords =
                old ? readSourceRecords(*old) : std::nullopt;
            const QDateTime now = QDateTime::currentDateTimeUtc();
            std::vector<SourceRecord> records;
            for (DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik}) {
                auto &sources = table == DictTable::TajikRussian ? options.tajikRussianSources
                                                                 : options.russianTajikSources;
                TableWriter writer(db, table, !options.allowDuplicates && !sources.empty(), options, timer);
                if (old && (sources.empty() || options.existing == ExistingStore::Append)) {
                    writer.copyFrom(*old, target);
                    if (oldRecords)
                        for (const SourceRecord &record : *oldRecords)
                            if (record.table == table)
                                records.push_back(record);
                }
                const qint64 bytesAll = totalBytes(sources);
                qint64 bytesBefore = 0;
                QStringList names;
                for (auto &source : sources) {
                    SourceRecord record;
                    record.table = table;
                    record.rows = writer.read(*source, bytesBefore, bytesAll);
                    record.file = source->path() == u"-" ? source->path()
                                                         : QFileInfo(source->path()).absoluteFilePath();
                    record.format = QLatin1String(source->formatName());
                    record.imported = now;
                    records.push_back(std::move(record));
                    bytesBefore += std::max<qint64>(source->bytesRead(), source->totalBytes());
                    names << source->path();
                    result.notes += source->notes();
                    source.reset(); // closes the file
                }
                if (!sources.empty() && writer.rows() == 0 && !options.allowEmpty)
                    throw BuildError(
                        QStringLiteral("%1: no entries read; %2 would be left empty (say "
                                       "--allow-empty if that is meant)")
                            .arg(names.join(QStringLiteral(", ")), QLatin1String(tableName(table))));
                // The article index is made in memory while the word list is written.
                writer.prepareArticleIndex();
                writer.writeList();
                writer.writeArticleIndex();
                (table == DictTable::TajikRussian ? result.tajikRussianRows : result.russianTajikRows) =
                    writer.rows();
                (table == DictTable::TajikRussian ? result.tajikRussianAdded : result.russianTajikAdded) =
                    writer.added();
            }
            writeSourceRecords(db, records);
            db.exec("COMMIT");
        }
        old.reset();
        if (!syncPath(temporary))
            throw BuildError(QStringLiteral("%1: cannot flush the new store to disk").arg(temporary));
        if (newKey) {
            QString why;
            if (!writeKeyFile(options.keyFile, password, &why))
                throw BuildError(why);
            result.keyFileCreated = true;
        }
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            throw BuildError(
                QStringLiteral("%1: cannot put the new store in place: %2").arg(target, systemReason(errno)));
        syncPath(options.targetDirectory);
        madeDirectories.keep();
    } catch (const StoreError &e) {
        QFile::remove(temporary);
        forgetNewKey(options.keyFile, result);
        throw BuildError(QStringLiteral("%1: %2").arg(temporary, e.text()));
    } catch (...) {
        QFile::remove(temporary);
        forgetNewKey(options.keyFile, result);
        throw;
    }
    result.carriedOver = keepOld;
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

QStringList sourceNotes(const ImportOptions &options) {
    QStringList notes;
    for (const auto *sources : {&options.tajikRussianSources, &options.russianTajikSources})
        for (const auto &source : *sources)
            if (source) // the store file's import closes each source once read, and keeps its notes
                notes += source->notes();
    return notes;
}

ImportOptions importOptionsOfBuild(const BuildOptions &options) {
    ImportOptions import;
    import.targetDirectory = options.targetDirectory;
    import.keyFile = options.keyFile;
    import.lang = options.lang;
    import.allowDuplicates = options.allowDuplicates;
    import.allowEmpty = options.allowEmpty;
    import.mustBeNew = !options.overwrite;
    import.lockWaitMilliseconds = options.lockWaitMilliseconds;
    import.onLockWait = options.onLockWait;
    import.existing = ExistingStore::Discard;
    const TsvSource::Options tsv{options.keepInvalidUtf8};
    import.tajikRussianSources.push_back(std::make_unique<TsvSource>(options.tajikRussianSource, tsv));
    import.russianTajikSources.push_back(std::make_unique<TsvSource>(options.russianTajikSource, tsv));
    if (options.progress || options.stages) {
        qint64 reported = 0;
        import.progress = [&options, reported ](const ImportProgress &p) mutable {
            if (options.stages) options.stages(p);
        if (!options.progress)
            return;
        const QLatin1String table(tableName(p.table));
        if (p.stage == ImportProgress::Stage::Reading && p.rows / 100000 > reported / 100000) {
            const QString rows = QStringLiteral("%1: %2 rows").arg(table).arg(p.rows / 100000 * 100000);
            options.progress(p.total < 0 ? rows
                                         : rows + QStringLiteral(", %1%").arg(p.done * 100 /
                                                                              std::max<qint64>(1, p.total)));
        } else if (p.stage == ImportProgress::Stage::Sorting && p.total > 100000) {
            options.progress(QStringLiteral("%1: sorting the word list, %2%")
                                 .arg(table)
                                 .arg(p.total ? p.done * 100 / p.total : 100));
        } else if (p.stage == ImportProgress::Stage::Indexing && p.total > 100000) {
            options.progress(QStringLiteral("%1: indexing the articles, %2%")
                                 .arg(table)
                                 .arg(p.total ? p.done * 100 / p.total : 100));
        }
        reported = p.stage == ImportProgress::Stage::Reading ? p.rows : 0;
    };
}
return import;
} // namespace store

BuildResult buildResultOf(const ImportResult &imported) {
    BuildResult result;
    result.tajikRussianRows = imported.tajikRussianRows;
    result.russianTajikRows = imported.russianTajikRows;
    result.seconds = imported.seconds;
    result.keyFileCreated = imported.keyFileCreated;
    result.notes = imported.notes;
    return result;
}

BuildResult buildStore(const BuildOptions &options) {
    return buildResultOf(importStore(importOptionsOfBuild(options)));
} // namespace store

int tablePercent(const ImportProgress &p, bool appending) {
    const int readFrom = appending ? 10 : 0;
    const auto part = [&p] {
        return p.total > 0 ? int(std::clamp<qint64>(p.done * 100 / p.total, 0, 100)) : 100;
    };
    switch (p.stage) {
    case ImportProgress::Stage::Copying:
        return part() * readFrom / 100;
    // Shares near the stages' times on a large import.
    case ImportProgress::Stage::Reading:
        return p.total < 0 ? -1 : readFrom + part() * (40 - readFrom) / 100;
    case ImportProgress::Stage::Sorting:
        return 40 + part() * 35 / 100;
    case ImportProgress::Stage::Indexing:
        return 75 + part() / 4;
    }
    return -1;
}

void addSourceFile(ImportOptions &options, DictTable table, SourceFormat format, const QString &path,
                   SourceOptions sourceOptions) {
    options.allowDuplicates = options.allowDuplicates || formatRepeatsHeadwords(format);
    (table == DictTable::TajikRussian ? options.tajikRussianSources : options.russianTajikSources)
        .push_back(makeEntrySource(format, path, sourceOptions));
}

void addSourceFile(ImportOptions &options, DictTable table, SourceFormat format, const QString &path,
                   bool keepInvalidUtf8) {
    SourceOptions sourceOptions;
    sourceOptions.keepInvalidUtf8 = keepInvalidUtf8;
    addSourceFile(options, table, format, path, sourceOptions);
}

} // namespace store
