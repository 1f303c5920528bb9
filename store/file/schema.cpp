#include "store/file/schema.h"

#include "store/file/sqlite.h"

namespace store {

namespace {
// Text columns are blobs so that the bytes are kept and compared exactly as given.
// A word list holds, for each dictionary row, its headword as the reader sees it (trailing blanks dropped,
// cut at a zero byte) at its rank `pos` in byte order, so the window can address row n directly and a prefix
// search is one index seek; and its folded form (letterfold.h; null when it folds to nothing), so a search
// by folded letters is one index seek too. The near tables hold the index of near spellings that
// suggestions read (suggestions.h), written with the list. Any change to a dictionary table marks its list
// stale; the reader then rebuilds it.
constexpr const char *kSchema = R"SQL(
CREATE TABLE acr_wt_ru (wrd BLOB, text BLOB, code INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE acr_wt_tj (wrd BLOB, text BLOB, code INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE Setups (Lang INTEGER);
CREATE TABLE Users (name TEXT PRIMARY KEY NOT NULL, blocked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE sorbek_lists (name TEXT PRIMARY KEY NOT NULL, valid INTEGER NOT NULL);
CREATE TABLE acr_wt_ru_list (pos INTEGER PRIMARY KEY, wrd BLOB, code INTEGER NOT NULL, fold BLOB);
CREATE TABLE acr_wt_tj_list (pos INTEGER PRIMARY KEY, wrd BLOB, code INTEGER NOT NULL, fold BLOB);
CREATE TABLE acr_wt_ru_near (key INTEGER PRIMARY KEY, postings BLOB NOT NULL);
CREATE TABLE acr_wt_tj_near (key INTEGER PRIMARY KEY, postings BLOB NOT NULL);
INSERT INTO sorbek_lists VALUES ('acr_wt_ru', 0), ('acr_wt_tj', 0);
CREATE TRIGGER acr_wt_ru_ins AFTER INSERT ON acr_wt_ru
  BEGIN UPDATE sorbek_lists SET valid = 0 WHERE name = 'acr_wt_ru'; END;
CREATE TRIGGER acr_wt_ru_del AFTER DELETE ON acr_wt_ru
  BEGIN UPDATE sorbek_lists SET valid = 0 WHERE name = 'acr_wt_ru'; END;
CREATE TRIGGER acr_wt_ru_upd AFTER UPDATE OF wrd, code ON acr_wt_ru
  BEGIN UPDATE sorbek_lists SET valid = 0 WHERE name = 'acr_wt_ru'; END;
CREATE TRIGGER acr_wt_tj_ins AFTER INSERT ON acr_wt_tj
  BEGIN UPDATE sorbek_lists SET valid = 0 WHERE name = 'acr_wt_tj'; END;
CREATE TRIGGER acr_wt_tj_del AFTER DELETE ON acr_wt_tj
  BEGIN UPDATE sorbek_lists SET valid = 0 WHERE name = 'acr_wt_tj'; END;
CREATE TRIGGER acr_wt_tj_upd AFTER UPDATE OF wrd, code ON acr_wt_tj
  BEGIN UPDATE sorbek_lists SET valid = 0 WHERE name = 'acr_wt_tj'; END;
)SQL";
} // namespace

void createSchema(SqlDatabase &db) {
    db.exec(kSchema);
}

void createSourcesTable(SqlDatabase &db) {
    db.exec("CREATE TABLE sorbek_sources (tbl TEXT NOT NULL, file TEXT NOT NULL, format TEXT NOT NULL, "
            "rows INTEGER NOT NULL, imported TEXT NOT NULL)");
}

} // namespace store
