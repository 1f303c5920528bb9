#include "store/building/tsvexport.h"

#include "store/datamodule/sqlite.h"
#include "store/datamodule/utf8field.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace store {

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

// The file being written: a QSaveFile (renamed into place by commit) or standard output.
class Output {
public:
    explicit Output(const QString &path) : m_toStdout(path == u"-"), m_file(path) {
        if (m_toStdout) {
            if (!m_stdout.open(stdout, QIODevice::WriteOnly))
                throw ExportError(QStringLiteral("cannot write to standard output"));
        } else if (!m_file.open(QIODevice::WriteOnly)) {
            throw ExportError(QStringLiteral("%1: cannot write: %2").arg(path, m_file.errorString()));
        }
        m_buffer.reserve(kFlushAt + 4096);
    }
    void write(const QByteArray &bytes) {
        m_buffer += bytes;
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    void write(char c) { m_buffer += c; }
    void commit() {
        flush();
        if (m_toStdout) {
            m_stdout.close();
            std::fflush(stdout);
            return;
        }
        if (!m_file.commit())
            throw ExportError(
                QStringLiteral("%1: cannot write: %2").arg(m_file.fileName(), m_file.errorString()));
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    void flush() {
        QIODevice &device = m_toStdout ? static_cast<QIODevice &>(m_stdout) : m_file;
        if (device.write(m_buffer) != m_buffer.size())
            throw ExportError(QStringLiteral("%1: cannot write: %2")
                                  .arg(m_toStdout ? QStringLiteral("standard output") : m_file.fileName(),
                                       device.errorString()));
        m_buffer.clear();
    }

    bool m_toStdout;
    QSaveFile m_file; // discarded unless committed: a failed export leaves no half-written file
    QFile m_stdout;
    QByteArray m_buffer;
};

} // namespace

ExportResult exportTable(SqlDatabase &db, DictTable table, const QString &outPath,
                         const std::function<void(const ExportProgress &)> &progress) {
    QElapsedTimer clock;
    clock.start();
    ExportResult result;
    ExportProgress status;
    db.exec("BEGIN"); // one consistent view of the table
    {
        SqlStatement highest = db.prepare(QByteArray("SELECT max(code) FROM ") + tableName(table));
        if (highest.step())
            status.estimate = highest.int64(0);
    }
    Output out(outPath);
    SqlStatement rows =
        db.prepare(QByteArray("SELECT wrd, text, code FROM ") + tableName(table) + " ORDER BY code");
    while (rows.step()) {
        const qint64 code = rows.int64(2);
        auto fail = [&](const QString &why) {
            throw ExportError(QStringLiteral("%1, code %2: %3; the TSV form cannot carry it")
                                  .arg(QLatin1String(tableName(table)))
                                  .arg(code)
                                  .arg(why));
        };
        if (rows.isNull(0))
            fail(QStringLiteral("the headword is null"));
        const QByteArray headword = rows.bytes(0);
        const QByteArray article = rows.bytes(1);
        if (const QString why = headwordProblem(headword); !why.isEmpty())
            fail(why);
        if (article.contains('\0'))
            fail(QStringLiteral("the article holds a zero byte"));
        // The reader drops a byte-order mark that opens the file; a headword that begins with one keeps it
        // behind a mark of the file's own.
        if (result.rows == 0 && headword.startsWith("\xEF\xBB\xBF"))
            out.write("\xEF\xBB\xBF");
        result.notUtf8Rows += !isFaithfulUtf8(headword) || !isFaithfulUtf8(article);
        result.nullArticles += rows.isNull(1);
        out.write(headword);
        out.write('\t');
        out.write(escapeArticle(article));
        out.write('\n');
        ++result.rows;
        if (progress && result.rows % 4096 == 0) {
            status.rows = result.rows;
            status.seconds = double(clock.nsecsElapsed()) / 1e9;
            progress(status);
        }
    }
    db.exec("COMMIT");
    out.commit();
    return result;
}

} // namespace store
