// Builds a complete store file from the two TSV sources: all tables, the users row, the settings row, the
// sorted word lists, and the key file. The store is written under a temporary name in the target directory and
// renamed into place only when complete, so a failed or interrupted build leaves any previous store untouched.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace store {

class BuildError : public std::runtime_error {
public:
    explicit BuildError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct BuildOptions {
    QString ruSource;         // entries of acr_wt_ru (Tajik headwords, Russian articles)
    QString tjSource;         // entries of acr_wt_tj (Russian headwords, Tajik articles)
    QString targetDirectory;  // the dictionary directory; the store becomes <dir>/sorbek.ADD
    QString keyFile;          // reused when present (its password keys the new store), else created
    std::optional<int> lang;  // Setups.Lang; without it the settings table stays empty
    bool keepInvalidUtf8 = false;
    bool allowDuplicates = false;
    // Called now and then with a one-line status ("acr_wt_ru: 120000 rows, 45%").
    std::function<void(const QString &)> progress;
};

struct BuildResult {
    qint64 ruRows = 0;
    qint64 tjRows = 0;
    double seconds = 0;
    bool keyFileCreated = false;
};

// Throws BuildError (or SourceError for a bad source line) with a message naming file and line.
BuildResult buildStore(const BuildOptions &options);

// The temporary name a build in progress writes to; a tool may remove it when it is interrupted.
QString temporaryStorePath(const QString &targetDirectory);

} // namespace store
