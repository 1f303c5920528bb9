// The server's side of DictionaryEditor: an import streams each direction into new tables that take the old
// ones' places in one transaction (serverstore.h importTable); a reader sees the old dictionary or the new
// one. Only members of the editors' group may import.
#pragma once

#include "store/building/dictionaryeditor.h"
#include "store/server/pgconnection.h"

namespace store::server {

class ServerEditor : public DictionaryEditor {
public:
    // Connects as every reader does (the login checked against the users table). Throws EngineError.
    explicit ServerEditor(const std::string &conninfo);

    QString name() const override { return m_name; }
    bool holdsStore() override;
    QString unfinishedWorkPath() const override { return {}; }
    std::array<TableSummary, 2> summaries() override;
    bool mayEdit() override;
    ImportResult importEntries(ImportOptions options) override;
    // Each direction's word list, index of near spellings and article index against its table.
    CheckReport check() override;
    ExportResult exportTable(DictTable table, const QString &outPath,
                             const std::function<void(const ExportProgress &)> &progress) override;

private:
    PgConnection m_db;
    QString m_name;
};

} // namespace store::server
