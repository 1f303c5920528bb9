/*
 * Streams a dictionary table into TSV lines. writeRows drives it: it hands callbacks to a row
 * source, which calls back for each row in code order; the row is checked, escaped and buffered in
 * an Output, and one commit at the end makes the result final. A refused row throws through the
 * source, so storeRows rolls back its read transaction and Output's destructor removes the
 * temporary file. The destination is opened only when the first row arrives, or after the source
 * returns if there was none.
 */
#include "store/building/tsvexport.h"

#include "store/file/sqlite.h"
#include "store/file/utf8field.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

// Escaping the backslash itself is what makes this reversible: otherwise an article's own
// backslash and n would read back as a line feed. The reserve leaves a sixteenth spare, so a
// 1600-byte article takes 100 escapes before the buffer has to grow.
QByteArray escapeArticle(QByteArrayView article) {
    QByteArray out;
    out.reserve(article.size() + article.size() / 16);
    for (const char c : article) {
        switch (c) {
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

// Headwords are written unescaped, so a TAB or line feed would break the line apart. The first
// failing test decides the reason, and a headword of nothing but whitespace counts as empty.
QString headwordProblem(QByteArrayView headword) {
    if (headword.contains('\0'))
        return QStringLiteral("the headword holds a zero byte");
    if (headword.contains('\t'))
        return QStringLiteral("the headword holds a TAB");
    if (headword.contains('\n'))
        return QStringLiteral("the headword holds a line feed");
    if (headword.toByteArray().trimmed().isEmpty())
        return QStringLiteral("the headword is empty");
    if (headword.size() > kHeadwordFieldSize)
        return QStringLiteral("the headword is longer than %1 bytes").arg(kHeadwordFieldSize);
    return QString();
}

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileKind(mode_t mode) {
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Where the TSV goes: standard output as it is; a new file or a regular one through a temporary file
// beside it, renamed over it only when complete; or memory. Anything else (a device, a FIFO, a directory,
// a symbolic link to one) is refused rather than replaced by a regular file. Errors carry the system's
// reason ("No space left on device").
class Output {
public:
    explicit Output(const QString &path) : m_name(path) {
        if (path == u"-") {
            m_name = QStringLiteral("standard output");
            m_fd = STDOUT_FILENO;
        } else {
            openTemporary(path);
        }
        m_buffer.reserve(kFlushAt + 4096);
    }
    explicit Output(QByteArray *memory) : m_name(QStringLiteral("memory")), m_memory(memory) {}
    // A temporary name still set means commit() did not finish, so the descriptor is closed and
    // the file removed; standard output and memory never set one and are left alone.
    ~Output() {
        if (!m_temporary.isEmpty()) {
            ::close(m_fd);
            ::unlink(QFile::encodeName(m_temporary).constData());
        }
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    void write(const QByteArray &bytes) {
        m_buffer += bytes;
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    void write(char c) { m_buffer += c; }
    void commit() {
        flush();
        if (m_temporary.isEmpty())
            return;
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on an incomplete file.
        if (::fsync(m_fd) != 0)
            fail(errno);
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0) {
            // Saved first because unlink may overwrite errno; clearing the name then keeps the
            // destructor from closing and removing a second time.
            const int error = errno;
            ::unlink(QFile::encodeName(m_temporary).constData());
            m_temporary.clear();
            fail(error);
        }
        if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) !=
            0) {
            const int error = errno;
            ::unlink(QFile::encodeName(m_temporary).constData());
            m_temporary.clear();
            fail(error);
        }
        m_temporary.clear();
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;

    [[noreturn]] void fail(int error) const {
        throw ExportError(QStringLiteral("%1: cannot write: %2").arg(m_name, systemReason(error)));
    }

    void openTemporary(const QString &path) {
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        mode_t mode = 0;
        m_target = path;
        // stat looks through symbolic links, so a link to a device is refused like the device
        // itself. Only ENOENT means a new file; any other error, such as a directory that may not
        // be searched, ends the export.
        if (::stat(native.constData(), &info) == 0) {
            if (!S_ISREG(info.st_mode))
                throw ExportError(
                    QStringLiteral("%1 is %2: export replaces only a regular file or writes a new one; to "
                                   "write into it, say --out - and redirect standard output to it")
                        .arg(path, fileKind(info.st_mode)));
            mode = info.st_mode & 07777; // the file keeps its mode
            // Through a symbolic link the file it leads to is replaced, not the link.
            m_target = QFileInfo(path).canonicalFilePath();
        } else if (errno == ENOENT) {
            // The umask can be read here only by setting it, so it is zeroed and put straight
            // back; with 022 a new file gets 0666 & ~022 = 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask; // a new file, as any program makes one
        } else {
            fail(errno);
        }
        const QFileInfo target(m_target);
        // The temporary file sits in the target's own directory because rename cannot cross file
        // systems. For out.tsv and process 42 the pattern is .out.tsv.export-42-XXXXXX, whose last
        // six characters mkostemp replaces in place.
        QByteArray pattern = QFile::encodeName(target.dir().filePath(
            QStringLiteral(".%1.export-%2-XXXXXX").arg(target.fileName()).arg(::getpid())));
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            fail(errno);
        m_temporary = QFile::decodeName(pattern);
        // mkostemp creates the file readable and writable by its owner alone, so the wanted mode
        // is set explicitly.
        if (::fchmod(m_fd, mode) != 0)
            fail(errno);
    }

    void flush() {
        if (m_memory) {
            *m_memory += m_buffer;
            m_buffer.clear();
            return;
        }
        const char *p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        // write may take only part of the buffer or be interrupted by a signal, so it repeats from
        // where it stopped.
        while (left > 0) {
            const ssize_t wrote = ::write(m_fd, p, size_t(left));
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno);
            }
            p += wrote;
            left -= wrote;
        }
        m_buffer.clear();
    }

    QString m_name;
    QString m_target;
    QString m_temporary; // removed unless committed: a failed export leaves no half-written file
    int m_fd = -1;
    QByteArray *m_memory = nullptr;
    QByteArray m_buffer;
};

// The rows of the store file's table, in code order, in one read transaction.
ExportRowSource storeRows(SqlDatabase &db, DictTable table) {
    // The returned function holds db by reference, so the connection must outlive it; nothing is
    // read until it is called.
    return [&db, table](const std::function<void(qint64)> &estimate,
                        const std::function<void(const ExportedRow &)> &row) {
        db.exec("BEGIN"); // one consistent view of the table
        // A refused row or a cancelled export leaves through an exception; the caller's connection must not
        // be left inside this read.
        bool finished = false;
        // Declared before the statements, so an exception destroys them first and rolls back
        // after. A failing ROLLBACK is swallowed, as an exception leaving the guard during
        // unwinding would end the program.
        const auto endRead = qScopeGuard([&] {
            if (!finished) {
                try {
                    db.exec("ROLLBACK");
                } catch (const StoreError &) {
                }
            }
        });
        SqlStatement highest = db.prepare(QByteArray("SELECT max(code) FROM ") + tableName(table));
        if (highest.step())
            estimate(highest.int64(0));
        SqlStatement rows =
            db.prepare(QByteArray("SELECT wrd, text, code FROM ") + tableName(table) + " ORDER BY code");
        // A null column becomes nullopt and not an empty value, since writeRows refuses a null
        // headword but only counts a null article.
        while (rows.step())
            row({rows.isNull(0) ? std::nullopt : std::optional(rows.bytes(0)),
                 rows.isNull(1) ? std::nullopt : std::optional(rows.bytes(1)), rows.int64(2)});
        db.exec("COMMIT");
        finished = true;
    };
}

ExportResult writeRows(DictTable table, const ExportRowSource &source, const std::function<Output *()> &open,
                       const std::function<void(const ExportProgress &)> &progress) {
    QElapsedTimer clock;
    clock.start();
    ExportResult result;
    ExportProgress status;
    Output *out = nullptr;
    QSet<QByteArray> headwords;
    source([&](qint64 estimate) { status.estimate = estimate; },
           [&](const ExportedRow &row) {
               if (!out)
                   out = open();
               auto fail = [&](const QString &why) {
                   throw ExportError(QStringLiteral("%1, code %2: %3; the TSV form cannot carry it")
                                         .arg(QLatin1String(tableName(table)))
                                         .arg(row.code)
                                         .arg(why));
               };
               if (!row.headword)
                   fail(QStringLiteral("the headword is null"));
               const QByteArray &headword = *row.headword;
               const QByteArray article = row.article.value_or(QByteArray());
               if (const QString why = headwordProblem(headword); !why.isEmpty())
                   fail(why);
               // escapeArticle has no escape for a zero byte and would pass it through raw, so the
               // row is refused instead.
               if (article.contains('\0'))
                   fail(QStringLiteral("the article holds a zero byte"));
               // The reader drops a byte-order mark that opens the file, and takes a UTF-16 mark for UTF-16
               // text; a headword that begins with either keeps it behind a UTF-8 mark of the file's own.
               if (result.rows == 0 && (headword.startsWith("\xEF\xBB\xBF") ||
                                        headword.startsWith("\xFF\xFE") || headword.startsWith("\xFE\xFF")))
                   out->write("\xEF\xBB\xBF");
               result.notUtf8Rows += !isFaithfulUtf8(headword) || !isFaithfulUtf8(article);
               result.nullArticles += !row.article.has_value();
               // Counts the rows after the first: headwords a, b, a, a give 2. The set keeps every
               // distinct headword in memory for the length of the export.
               if (headwords.contains(headword))
                   ++result.repeatedHeadwords;
               else
                   headwords.insert(headword);
               out->write(headword);
               out->write('\t');
               out->write(escapeArticle(article));
               out->write('\n');
               ++result.rows;
               // Reports come on multiples of 4096 alone: 10000 rows give two, at 4096 and 8192,
               // and none at the end.
               if (progress && result.rows % 4096 == 0) {
                   status.rows = result.rows;
                   status.seconds = double(clock.nsecsElapsed()) / 1e9;
                   progress(status);
               }
           });
    if (!out)
        out = open(); // an empty table: an empty file
    // Reached only when the source has returned normally, so an exception from it leaves an
    // existing target file untouched.
    out->commit();
    return result;
}

} // namespace

ExportResult exportRows(DictTable table, const ExportRowSource &rows, const QString &outPath,
                        const std::function<void(const ExportProgress &)> &progress) {
    // Lives in this frame so that it outlasts writeRows, which uses only a pointer to it; built in
    // place because Output cannot be copied.
    std::optional<Output> out;
    return writeRows(
        table, rows,
        [&]() {
            out.emplace(outPath);
            return &*out;
        },
        progress);
}

ExportResult exportTable(SqlDatabase &db, DictTable table, const QString &outPath,
                         const std::function<void(const ExportProgress &)> &progress) {
    return exportRows(table, storeRows(db, table), outPath, progress);
}

// The bytes are appended to the caller's array at each flush. No progress is reported, as
// writeRows skips an empty function.
ExportResult exportTable(SqlDatabase &db, DictTable table, QByteArray *memory) {
    std::optional<Output> out;
    return writeRows(table, storeRows(db, table),
                     [&]() {
                         out.emplace(memory);
                         return &*out;
                     },
                     {});
}

} // namespace store
