/*
 * Reads, checks, exports and imports a store kept as one file. The editor holds only two paths:
 * summaries, check and exportTable each open their own reader through openReader, which reads the
 * key file anew, so no call depends on an earlier one. importEntries opens no reader and hands the
 * store's directory and key file to importStore. Failures to open leave openReader as its own
 * error types, while summaries and exportTable put the store's path before the text of a later
 * StoreError.
 */
#include "store/building/fileeditor.h"

#include "store/building/storereader.h"
#include "store/core/database.h"
#include "store/core/dictionarystore.h"
#include "store/core/secretfile.h"
#include "store/file/keyfile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace store {

namespace {
// Opens the store file read-only with the key file's password. The store first: a missing store is the more
// useful thing to hear about than a missing key. Throws EngineError with a connect code (KeyFileError for
// the key file).
StoreReader openReader(const QString &storePath, const QString &keyFile) {
    requireStoreFile(QFile::encodeName(storePath).toStdString());
    KeyFileProblem problem;
    std::optional<std::string> password = readSecretLine(QFile::encodeName(keyFile).toStdString(), &problem);
    if (!password)
        throw KeyFileError(problem, QFile::encodeName(keyFile).toStdString());
    QByteArray key = QByteArray::fromStdString(*password);
    // The QByteArray has its own copy by now, so this one is wiped before anything further can
    // throw.
    wipeSecret(*password);
    // Wipes the key on return and on a throw alike. Declared after key, so it runs while key still
    // exists.
    const auto forget = qScopeGuard([&] { wipeSecret(key); });
    try {
        return StoreReader::open(storePath, key);
    } catch (const StoreError &e) {
        // Keeps the code but changes the type, so that callers can tell a store that would not
        // open from one that failed while being read.
        throw EngineError(e.code(), e.text().toStdString());
    }
}
} // namespace

FileEditor::FileEditor(QString storePath, QString keyFile)
    : m_storePath(std::move(storePath)), m_keyFile(std::move(keyFile)) {}

bool FileEditor::holdsStore() {
    struct stat info {};
    // Only a regular file, or a link to one, counts as a store; a directory of that name gives
    // false.
    if (::stat(QFile::encodeName(m_storePath).constData(), &info) == 0)
        return S_ISREG(info.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    // A directory on the way this user may not enter: the store may well be there.
    throw BuildError(QStringLiteral("%1: %2").arg(m_storePath, QString::fromLocal8Bit(std::strerror(errno))));
}

QString FileEditor::unfinishedWorkPath() const {
    // The directory must be the one importEntries sets as the target, or this would name another
    // import's work.
    return temporaryStorePath(QFileInfo(m_storePath).path());
}

std::array<TableSummary, 2> FileEditor::summaries() {
    StoreReader reader = openReader(m_storePath, m_keyFile);
    try {
        return {summarizeTable(reader.database(), DictTable::TajikRussian),
                summarizeTable(reader.database(), DictTable::RussianTajik)};
    } catch (const StoreError &e) {
        // openReader stands outside the try, so its errors pass unchanged and only failures while
        // summarizing gain the path.
        throw StoreError(e.code(), QStringLiteral("%1: %2").arg(m_storePath, e.text()));
    }
}

ImportResult FileEditor::importEntries(ImportOptions options) {
    // A store file is always written as sorbek.ADD of its directory.
    if (QFileInfo(m_storePath).fileName() != QLatin1String(kStoreFileName))
        throw BuildError(QStringLiteral("%1: an import writes %2 in a store's directory; name the directory")
                             .arg(m_storePath, QLatin1String(kStoreFileName)));
    // Replaces whatever the caller put in these two fields, so an import cannot land in another
    // store than this editor's.
    options.targetDirectory = QFileInfo(m_storePath).path();
    options.keyFile = m_keyFile;
    return importStore(std::move(options));
}

CheckReport FileEditor::check() {
    StoreReader reader = openReader(m_storePath, m_keyFile);
    CheckReport report = checkStore(reader.database());
    qint64 leftovers = 0;
    for (const LeftoverTemporary &leftover : leftoverTemporaries(QFileInfo(m_storePath).path())) {
        // A copy whose process still runs is work in progress: it is noted in lines, not problems,
        // and not counted. With one such copy and no dead ones, the report holds both its line and
        // "leftovers: none".
        if (leftover.processAlive) {
            report.lines << QStringLiteral("leftovers: %1 is being written by process %2 (an import at work)")
                                .arg(leftover.path)
                                .arg(leftover.pid);
            continue;
        }
        ++leftovers;
        report.problems << QStringLiteral("leftovers: %1 (%2 bytes) was left by an import or build that did "
                                          "not finish (process %3 is gone); the next import or build removes "
                                          "it, or remove it yourself")
                               .arg(leftover.path)
                               .arg(leftover.bytes)
                               .arg(leftover.pid);
    }
    if (leftovers == 0)
        report.lines << QStringLiteral("leftovers: none");
    return report;
}

ExportResult FileEditor::exportTable(DictTable table, const QString &outPath,
                                     const std::function<void(const ExportProgress &)> &progress) {
    StoreReader reader = openReader(m_storePath, m_keyFile);
    try {
        // Needs the store:: prefix, because the member of the same name hides the free function
        // here.
        return store::exportTable(reader.database(), table, outPath, progress);
    } catch (const StoreError &e) {
        throw StoreError(e.code(), QStringLiteral("%1: %2").arg(m_storePath, e.text()));
    }
}

} // namespace store
