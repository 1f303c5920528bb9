// Helpers shared by the fuzz targets: a check that stops the run, the input layout of the two article
// targets and a scratch file for the file readers. QtCore only; fuzzgui.h adds the GUI application.
// Everything here lives for the whole fuzzing process; nothing is meant for the program itself.
#pragma once

#include "store/file/utf8field.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace fuzz {

// A broken invariant is a finding like a crash: libFuzzer saves the input that caused it.
inline void check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }
}

// Qt's warnings about odd input (zero point sizes and the like) are expected and only slow a run down.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

inline void silenceQtWarnings() {
    qInstallMessageHandler(quietMessages);
}

// A headword and an article taken from fuzz bytes laid out as
//   flags, headword length, headword bytes, article bytes (the rest).
// flags bits 0-1 pick how bytes become text: 0 the store's own field reading (headword as a character
// column, article as a memo), 1 UTF-8, 2 UTF-16 in host order, 3 Latin-1; bit 2 makes the headword null,
// bit 3 the article.
struct ArticleInput {
    std::optional<QString> headword;
    std::optional<QString> article;
};

inline QString decodeText(const QByteArray &bytes, int mode) {
    switch (mode) {
    case 0:
        return store::decodeStoredUtf8(bytes);
    case 1:
        return QString::fromUtf8(bytes);
    case 2:
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    default:
        return QString::fromLatin1(bytes);
    }
}

inline ArticleInput readArticleInput(const std::uint8_t *data, std::size_t size) {
    ArticleInput input;
    if (size < 2)
        return input;
    const int flags = data[0];
    const std::size_t headwordLength = std::min<std::size_t>(data[1], size - 2);
    // Copies, so that UTF-16 reading sees aligned units.
    const QByteArray headword(reinterpret_cast<const char *>(data + 2), qsizetype(headwordLength));
    const QByteArray article(reinterpret_cast<const char *>(data + 2 + headwordLength),
                             qsizetype(size - 2 - headwordLength));
    const int mode = flags & 3;
    if (mode == 0) {
        input.headword = store::readCharacterField(headword);
        input.article = store::readMemoField(article);
    } else {
        input.headword = decodeText(headword, mode);
        input.article = decodeText(article, mode);
    }
    if (flags & 4)
        input.headword.reset();
    if (flags & 8)
        input.article.reset();
    return input;
}

// A file in a private temporary folder that each run overwrites, for readers that only take a path.
// The folder is in memory where the system offers one: rewriting a file on a disk file system costs a
// flush per run and would make these targets a hundred times slower.
class ScratchFile {
public:
    explicit ScratchFile(const QString &name) : m_dir(folderTemplate()), m_path(m_dir.filePath(name)) {
        check(m_dir.isValid(), "scratch folder cannot be made");
    }
    const QString &path() const { return m_path; }
    QString directory() const { return m_dir.path() + QLatin1Char('/'); }

    void write(const std::uint8_t *data, std::size_t size) const {
        std::FILE *file = std::fopen(qPrintable(m_path), "wb");
        check(file != nullptr, "scratch file cannot be written");
        if (size > 0)
            check(std::fwrite(data, 1, size, file) == size, "scratch file write");
        std::fclose(file);
    }

private:
    static QString folderTemplate() {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        return base + QStringLiteral("/sorbek-fuzz-XXXXXX");
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace fuzz
