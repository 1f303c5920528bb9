// The data module `DMain` (class TDMain): the connection, the four queries, the settings table and the two
// data sources through which the windows reach the store. Created before any window, lives to the end.
#pragma once

#include "store/datamodule/articlequery.h"
#include "store/datamodule/datasource.h"
#include "store/datamodule/settingstable.h"
#include "store/datamodule/storeconnection.h"
#include "store/datamodule/wordlistquery.h"

#include <QObject>

class TDMain : public QObject {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TDMain") // its texts' key in the language files
public:
    explicit TDMain(QObject *parent = nullptr);
    ~TDMain() override;

    store::StoreConnection *AdsCn;
    store::WordListQuery *Tbtxt;   // word list of acr_wt_ru
    store::WordListQuery *TbtxtTJ; // word list of acr_wt_tj
    store::ArticleQuery *tbtjtext; // articles of acr_wt_ru
    store::ArticleQuery *tbRUtext; // articles of acr_wt_tj
    store::SettingsTable *tbSetups;
    store::DataSource *srWd;
    store::DataSource *dsTxt;

    // After a successful connection: opens the datasets in start-up order and positions `TbtxtTJ` on the code
    // of `Tbtxt`'s first record (staying on its own first record when that code is missing). Throws
    // StoreError with the failing dataset's name; datasets opened before the failure stay open.
    void openDatasets();
};
