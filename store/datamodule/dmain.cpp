/*
 * Builds the data module's objects and opens its datasets. The connection comes first because
 * every query and the settings table take it in their constructor. At the start both data sources
 * point at the Tajik-Russian pair, Tbtxt and tbtjtext.
 */
#include "store/datamodule/dmain.h"

using namespace store;

TDMain::TDMain(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("DMain"));
    AdsCn = new StoreConnection(this);
    Tbtxt = new WordListQuery(QStringLiteral("Tbtxt"), DictTable::TajikRussian, AdsCn,
                              QStringLiteral("TbtxtCode"), QStringLiteral("TbtxtText"), this);
    TbtxtTJ = new WordListQuery(QStringLiteral("TbtxtTJ"), DictTable::RussianTajik, AdsCn,
                                QStringLiteral("AutoIncField1"), QStringLiteral("TntStringField1"), this);
    tbtjtext = new ArticleQuery(
        QStringLiteral("tbtjtext"), DictTable::TajikRussian, AdsCn,
        {QStringLiteral("tbtjtextwrd"), QStringLiteral("tbtjtextTExt"), QStringLiteral("tbtjtextCode")},
        this);
    tbRUtext = new ArticleQuery(
        QStringLiteral("tbRUtext"), DictTable::RussianTajik, AdsCn,
        {QStringLiteral("TntStringField2"), QStringLiteral("TntMemoField1"), QStringLiteral("AutoIncField2")},
        this);
    tbSetups = new SettingsTable(QStringLiteral("tbSetups"), AdsCn, this);
    srWd = new DataSource(QStringLiteral("srWd"), Tbtxt, this);
    dsTxt = new DataSource(QStringLiteral("dsTxt"), tbtjtext, this);
}

// The body runs before QObject deletes the children, so the datasets still exist while the
// connection closes.
TDMain::~TDMain() {
    AdsCn->disconnectStore();
}

void TDMain::openDatasets() {
    Tbtxt->open();
    // Tbtxt needs a current record before its code is read below; with an empty list asInteger
    // gives nullopt and TbtxtTJ is not moved.
    Tbtxt->first();
    TbtxtTJ->open();
    if (const auto code = Tbtxt->codeField()->asInteger())
        TbtxtTJ->locateCode(*code);
    tbRUtext->open();
    tbtjtext->open();
    tbSetups->open();
}
