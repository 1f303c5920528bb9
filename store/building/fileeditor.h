// The store file's side of DictionaryEditor: an import writes a whole new store file beside the old one and
// renames it into place (storebuilder.h); summaries and export read the file read-only.
#pragma once

#include "store/building/dictionaryeditor.h"

namespace store {

class FileEditor : public DictionaryEditor {
public:
    FileEditor(QString storePath, QString keyFile);

    QString name() const override { return m_storePath; }
    bool holdsStore() override;
    QString unfinishedWorkPath() const override;
    std::array<TableSummary, 2> summaries() override;
    bool mayEdit() override { return true; } // the file system says so when the new file is written
    ImportResult importEntries(ImportOptions options) override;
    CheckReport check() override;
    ExportResult exportTable(DictTable table, const QString &outPath,
                             const std::function<void(const ExportProgress &)> &progress) override;

private:
    QString m_storePath;
    QString m_keyFile;
};

} // namespace store
