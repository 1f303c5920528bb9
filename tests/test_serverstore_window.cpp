// The program over the store on a PostgreSQL server (ENGINE=postgresql in dezodadi.ini), against a private
// server started for this test: start-up's four connect messages (one box each), typing that moves the word
// list and a translation into a card, each user's own saved language, and the server stopped and started
// again under the running program (the outage told once, the next lookup after its return working), and the
// search-in-articles and dictionaries windows, which read and write the server's dictionary, never a file.
#include "formats/sourceformat.h"
#include "store/server/serverimport.h"
#include "store/server/serverstore.h"
#include "tests/support/appfixture.h"
#include "tests/support/pgserver.h"
#include "tests/support/typing.h"
#include "ui/card/cardform.h"
#include "ui/dictionaries/fdictionaries.h"
#include "ui/fulltext/fulltextwindow.h"
#include "ui/main/searchedit.h"
#include "ui/main/wordgrid.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

namespace srv = store::server;

// The searches below lean on how these words overlap: кор is a prefix of корхона, and китоб of
// китобхона. книга is the translation of китоб alone, so a search for it in this table has one
// hit. The size, 6, is what the word list and the dictionaries window must show.
const Entries kRu = {{"китоб", "книга"},   {"китобхона", "библиотека"}, {"кор", "дело"},
                     {"корхона", "завод"}, {"ҷавоб", "ответ"},          {"Душанбе", "город"}};
// Two rows, so appending one more must give 3, while replacing them would leave 1.
const Entries kTj = {{"вода", "об"}, {"книга", "китоб"}};

// What the program's own store file holds: none of the server's words, so that a window that read the file
// instead of the server would be seen to.
const Entries kFileOnly = {{"файл", "только в файле"}};

// Hashes the whole content, so a rewrite that keeps size and time still shows. A file that cannot
// be opened gives an empty array, which no SHA-256 digest (32 bytes) equals.
QByteArray fileHash(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Reads the word on which the list's dataset stands after a lookup. A null field comes back as
// "<null>", so a failed comparison tells it from an empty text.
QString current(AppFixture &app) {
    return app.dm().srWd->dataset()->fieldByName("text")->asText().value_or("<null>");
}

} // namespace

// One server serves all the tests, and Qt Test runs the slots in the order declared here, so what
// a test leaves on the server is there for the next. The import in
// dictionariesWindowWorksOnTheServer adds a row to the second table for good; tests after it may
// count on kRu.size() but no longer on kTj.size().
class TestServerStoreWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpMessages_data();
    void startUpMessages();
    void typingAndTranslating();
    void languageIsEachUsersOwn();
    void serverStoppedAndBack();
    void searchInArticlesReadsTheServer();
    void dictionariesWindowWorksOnTheServer();
    void readerIsToldOnlyEditorsImport();

private:
    // Builds the text of a dezodadi.ini that logs in as the given role. The password is never in
    // it: CONNINFO names the password file, where libpq looks it up by role. Both texts go to one
    // arg() call, so a percent sign in the first is not taken for a place to fill.
    QByteArray settingsFor(const QString &role, const QString &database = "sorbek") const {
        return QStringLiteral("[STORE]\nENGINE=postgresql\nCONNINFO=%1 passfile=%2\n")
            .arg(m_server->conninfo(database, role), m_passfile)
            .toUtf8();
    }

    // Made in initTestCase and shared from then on; it stays null when the binaries are absent and
    // the tests are skipped.
    std::unique_ptr<PgServer> m_server;
    QString m_passfile;
};

void TestServerStoreWindow::initTestCase() {
    // A skip in initTestCase skips every test of the class, so none of them meets a null m_server.
    if (!PgServer::binariesPresent())
        QSKIP("PostgreSQL server binaries are not installed (scripts/setup.sh installs them)");
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
    // Must come before the logins: CREATE ROLE ... IN ROLE fails unless the group role exists, and
    // the INSERT below needs the users table. A null answer is taken as the failure; an empty one
    // is not, since these statements return no rows.
    QVERIFY2(!m_server->psql(QString::fromStdString(srv::rolesSql("sorbek"))).isNull(),
             qPrintable(m_server->failure()));
    // Each role serves a case: anna and bahrom are two ordinary readers, editor may import, gone
    // is refused by PostgreSQL itself (NOLOGIN), and shut may log in but is marked in the users
    // table.
    QVERIFY2(!m_server
                  ->psql("CREATE ROLE anna LOGIN PASSWORD 'a-secret' IN ROLE sorbek_reader;"
                         "CREATE ROLE bahrom LOGIN PASSWORD 'b-secret' IN ROLE sorbek_reader;"
                         "CREATE ROLE shut LOGIN PASSWORD 's-secret' IN ROLE sorbek_reader;"
                         "CREATE ROLE gone NOLOGIN PASSWORD 'g-secret' IN ROLE sorbek_reader;"
                         "CREATE ROLE editor LOGIN PASSWORD 'e-secret' IN ROLE sorbek_editor;"
                         "INSERT INTO users VALUES ('shut', true);")
                  .isNull(),
             qPrintable(m_server->failure()));
    // Lines are host:port:database:user:password, with * matching anything. wrongpw gets a
    // password other than the one its role is created with below, and nobodyknows has no line at
    // all.
    m_passfile = m_server->writePasswordFile("pgpass", {"*:*:*:anna:a-secret", "*:*:*:bahrom:b-secret",
                                                        "*:*:*:shut:s-secret", "*:*:*:gone:g-secret",
                                                        "*:*:*:editor:e-secret", "*:*:*:wrongpw:nothing"});
    // The dictionary, imported from our own sources as an editor does.
    StoreFixture sources(kRu, kTj);
    srv::PgConnection db = srv::PgConnection::connect(
        (m_server->conninfo("sorbek", "editor") + " passfile=" + m_passfile).toStdString());
    for (const auto &[table, file] : {std::pair{store::DictTable::TajikRussian, QStringLiteral("ru.tsv")},
                                      std::pair{store::DictTable::RussianTajik, QStringLiteral("tj.tsv")}}) {
        // importSources takes the list by move, so each table needs a fresh one.
        std::vector<std::unique_ptr<store::EntrySource>> list;
        list.push_back(store::makeEntrySource(store::SourceFormat::Tsv, sources.dir() + file, false));
        srv::importSources(db, table, std::move(list), false);
    }
    QVERIFY2(
        !m_server->psql("CREATE ROLE wrongpw LOGIN PASSWORD 'the-real-one' IN ROLE sorbek_reader").isNull(),
        qPrintable(m_server->failure()));
}

// Runs after initTestCase, which the first row needs: its message holds the running server's
// socket directory.
void TestServerStoreWindow::startUpMessages_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::newRow("database missing")
        << "anna"
        << "nosuchdb"
        << "БД не найдена в сервере: nosuchdb on " + m_server->socketDirectory();
    QTest::newRow("wrong password") << "wrongpw"
                                    << "sorbek"
                                    << "Неправильный пароль или имя пользователя";
    // The same text as for a wrong password, so the message does not give away whether a role
    // exists.
    QTest::newRow("unknown role") << "nobodyknows"
                                  << "sorbek"
                                  << "Неправильный пароль или имя пользователя";
    QTest::newRow("role may not log in") << "gone"
                                         << "sorbek"
                                         << "Доступ к БД заблокировано для данного пользователя";
    // PostgreSQL lets this role in, and the refusal comes from its row in users. The user is told
    // the same as for a NOLOGIN role.
    QTest::newRow("blocked in users") << "shut"
                                      << "sorbek"
                                      << "Доступ к БД заблокировано для данного пользователя";
}

// The fixture is also given entries for a file store, so falling back to it would show as a
// started program. Comparing the whole list proves that exactly one box came up.
void TestServerStoreWindow::startUpMessages() {
    QFETCH(QString, role);
    QFETCH(QString, database);
    QFETCH(QString, message);
    AppFixture app(kRu, kTj, std::nullopt, {}, {}, settingsFor(role, database));
    QVERIFY(!app.started());
    QCOMPARE(app.messages, QStringList{message});
}

void TestServerStoreWindow::typingAndTranslating() {
    AppFixture app(kRu, kTj, std::nullopt, {}, {}, settingsFor("anna"));
    QVERIFY(app.started());
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('\n')));
    app.showAndActivate();
    QCOMPARE(app.window().TntDBGrid1->model()->rowCount(), kRu.size());
    app.window().TEdit->setFocus();
    // Four letters are needed, as "Кор" alone would fit кор too. The capital checks that case is
    // ignored.
    typeText(app.window().TEdit, QStringLiteral("Корх"));
    QCOMPARE(current(app), QStringLiteral("корхона"));
    QVERIFY(app.window().LastLocateFound);
    app.window().TEdit->clear();
    typeText(app.window().TEdit, QStringLiteral("чав")); // folded: ҷ typed as ч
    QCOMPARE(current(app), QStringLiteral("ҷавоб"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QCOMPARE(app.window().cards().size(), size_t(1));
    // ответ stands only in the article of ҷавоб, so finding it proves that the card shows the
    // entry the list stood on.
    QVERIFY(app.window().cards().front()->document()->toPlainText().contains(QStringLiteral("ответ")));
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('\n')));

    // A misspelling: the message as on the file store, the near spellings from the server beneath it.
    app.window().activateWindow();
    // The card opened above may hold the focus, and the next keys must reach the search box again.
    app.window().TEdit->setFocus();
    app.window().TEdit->clear();
    // One letter away from корхона (и for о), which makes that word the expected suggestion.
    typeText(app.window().TEdit, QStringLiteral("кирхона"));
    QVERIFY(!app.window().LastLocateFound);
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    // The direction's name is read from the combo box, so the check holds whichever direction is
    // selected at start.
    QCOMPARE(app.messages,
             QStringList{"Нет перевода для 'кирхона' c " + app.window().dxNaprPerev->currentText()});
    QCOMPARE(app.informativeTexts, QStringList{QStringLiteral("Похожие слова: корхона")});
}

// Each block closes its program before the next one starts, so a choice can reach the last program
// only by having been saved. The numbers are read with psql, past the program's own code.
void TestServerStoreWindow::languageIsEachUsersOwn() {
    {
        AppFixture app(kRu, kTj, std::nullopt, {}, {}, settingsFor("anna"));
        QVERIFY(app.started());
        app.window().dxBarButton4Click(); // English
        QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('\n')));
    }
    {
        AppFixture app(kRu, kTj, std::nullopt, {}, {}, settingsFor("bahrom"));
        QVERIFY(app.started());
        app.window().dxBarButton3Click(); // Russian
    }
    const QString anna = m_server->psql("SELECT lang FROM setups WHERE role = 'anna'").trimmed();
    const QString bahrom = m_server->psql("SELECT lang FROM setups WHERE role = 'bahrom'").trimmed();
    // An empty answer would mean that no row was saved, and two empty answers would say nothing
    // about the users being kept apart.
    QVERIFY(!anna.isEmpty() && !bahrom.isEmpty());
    QVERIFY2(anna != bahrom, qPrintable(anna + " " + bahrom));
    // Anna's choice comes back for her alone.
    AppFixture again(kRu, kTj, std::nullopt, {}, {}, settingsFor("anna"));
    // This start comes after bahrom's choice, so a setting shared by all users would return his
    // number here.
    QCOMPARE(again.dm().tbSetups->lang(), std::optional<qint64>(anna.toLongLong()));
}

void TestServerStoreWindow::serverStoppedAndBack() {
    AppFixture app(kRu, kTj, std::nullopt, {}, {}, settingsFor("anna"));
    QVERIFY(app.started());
    app.showAndActivate();
    app.window().TEdit->setFocus();
    // A lookup that works before the stop shows that the later message comes from the outage.
    typeText(app.window().TEdit, QStringLiteral("кор"));
    QCOMPARE(current(app), QStringLiteral("кор"));
    QVERIFY(m_server->stop());
    // Two separate keystrokes, each with the server down, to show that the second brings no
    // further box.
    typeText(app.window().TEdit, QStringLiteral("х"));
    typeText(app.window().TEdit, QStringLiteral("о"));
    // Takes the messages out of the fixture, so the check at the end sees only what came after the
    // server's return.
    const QStringList told = app.takeMessages();
    QCOMPARE(told.size(), 1); // once, not at every keystroke
    QVERIFY2(told.front().contains(QStringLiteral("Сервер БД недоступен")), qPrintable(told.front()));
    // The tests that follow use the same server, so it has to be running again in any case.
    QVERIFY(m_server->start());
    app.window().TEdit->clear();
    // The same program, not started anew, has to find its way back to the server by itself. китоб
    // and китобхона both fit, and the list stops at the shorter one.
    typeText(app.window().TEdit, QStringLiteral("кито"));
    QCOMPARE(current(app), QStringLiteral("китоб"));
    QVERIFY(app.window().LastLocateFound);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('\n')));
}

void TestServerStoreWindow::searchInArticlesReadsTheServer() {
    AppFixture app(kFileOnly, kFileOnly, std::nullopt, {}, {}, settingsFor("anna"));
    QVERIFY(app.started());
    app.showAndActivate();
    QTest::keyClick(&app.window(), Qt::Key_F, Qt::ControlModifier);
    TfrmFullText *w = app.window().frmFullText.get();
    QVERIFY(w);
    // Waits for the focus as well as the window, since the typing below is meant for this field.
    QVERIFY(QTest::qWaitFor([w] { return w->isVisible() && w->edWords->hasFocus(); }));
    typeText(w->edWords, QStringLiteral("книга"));
    QVERIFY(QTest::qWaitFor([w] { return !w->isSearching(); }, 20000));
    // Only the article of китоб in kRu counts. книга is also a headword in kTj, but that is the
    // other direction's table.
    QCOMPARE(w->lvResults->count(), 1);
    QCOMPARE(w->lvResults->item(0)->data(TfrmFullText::kHeadwordRole).toString(), QStringLiteral("китоб"));
    // Enter opens the server's entry in a card.
    w->lvResults->setCurrentRow(0);
    w->lvResults->setFocus();
    QTest::keyClick(w->lvResults, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&app] { return app.window().cards().size() == 1; }));
    QVERIFY(app.window().cards().front()->document()->toPlainText().contains(QStringLiteral("книга")));
    // The file's words are not what it searches.
    w->edWords->setText(QStringLiteral("файле"));
    QVERIFY(QTest::qWaitFor([w] { return !w->isSearching(); }, 20000));
    QCOMPARE(w->lvResults->count(), 0);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('\n')));
}

void TestServerStoreWindow::dictionariesWindowWorksOnTheServer() {
    AppFixture app(kFileOnly, kFileOnly, std::nullopt, {}, {}, settingsFor("editor"));
    QVERIFY(app.started());
    const QByteArray fileBefore = fileHash(app.store().storePath());
    QTemporaryDir dir;
    const QString source = dir.filePath("more.tsv");
    StoreFixture::writeTsv(source, {{"сув", "вода (стар.)"}});
    // Stands in for the file dialog, which would block the test. The chooser is static and refers
    // to the local variable source, so it must not outlive this function.
    TfrmDictionaries::setFileChooser(
        [&](TfrmDictionaries::FileChoice, const QString &, QWidget *) { return source; });
    // Runs on an early return from a failed check too. Being declared after source, it is
    // destroyed first, so the chooser is gone before the text it refers to.
    const auto forgetChooser = qScopeGuard([] { TfrmDictionaries::setFileChooser({}); });
    app.showAndActivate();
    app.window().mnDictionaries->trigger();
    TfrmDictionaries *w = app.program().dictionariesWindow();
    QVERIFY(w);
    // The server's counts, not the file's.
    QVERIFY2(w->lblTjRuInfo->text().startsWith(QStringLiteral("Статей: %1").arg(kRu.size())),
             qPrintable(w->lblTjRuInfo->text()));
    QVERIFY2(w->lblRuTjInfo->text().startsWith(QStringLiteral("Статей: %1").arg(kTj.size())),
             qPrintable(w->lblRuTjInfo->text()));
    // Index 1 is the direction whose label is lblRuTjInfo and whose table is acr_wt_tj; the checks
    // below look at those two.
    w->cbDirection->setCurrentIndex(1);
    // Appending keeps the two rows already there, so 2 + 1 = 3 is expected.
    w->rbAppend->setChecked(true);
    // Connected before the click so that the signal cannot be missed. wait() counts only signals
    // that arrive while it runs, so the test relies on the work ending after the click has
    // returned.
    QSignalSpy finished(w, &TfrmDictionaries::workFinished);
    QTest::mouseClick(w->btnImport, Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().value<dictionaries::WorkResult::Outcome>(),
             dictionaries::WorkResult::Outcome::Done);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('\n')));
    QVERIFY2(w->lblRuTjInfo->text().startsWith(QStringLiteral("Статей: %1").arg(kTj.size() + 1)),
             qPrintable(w->lblRuTjInfo->text()));
    // The server has it, with the rows it had; the program's list shows it; the file is untouched.
    QCOMPARE(m_server->psql("SELECT count(*) FROM acr_wt_tj").trimmed(), QString::number(kTj.size() + 1));
    // psql showed the row on the server; this asks the running program, whose table must have
    // noticed the import without a restart.
    QCOMPARE(app.dm().TbtxtTJ->rowCount(), qint64(kTj.size() + 1));
    QCOMPARE(fileHash(app.store().storePath()), fileBefore);
}

void TestServerStoreWindow::readerIsToldOnlyEditorsImport() {
    AppFixture app(kFileOnly, kFileOnly, std::nullopt, {}, {}, settingsFor("bahrom"));
    QVERIFY(app.started());
    const QByteArray fileBefore = fileHash(app.store().storePath());
    const QString rowsBefore = m_server->psql("SELECT count(*) FROM acr_wt_ru").trimmed();
    bool asked = false;
    // Records that it was called and answers with an empty name. A reader must be refused before
    // being asked for a file, so asked has to stay false.
    TfrmDictionaries::setFileChooser([&](TfrmDictionaries::FileChoice, const QString &, QWidget *) {
        asked = true;
        return QString();
    });
    const auto forgetChooser = qScopeGuard([] { TfrmDictionaries::setFileChooser({}); });
    app.showAndActivate();
    app.window().mnDictionaries->trigger();
    TfrmDictionaries *w = app.program().dictionariesWindow();
    QVERIFY(w);
    // Readers do see the server's counts; it is the import that is kept from them.
    QVERIFY2(w->lblTjRuInfo->text().startsWith(QStringLiteral("Статей: %1").arg(kRu.size())),
             qPrintable(w->lblTjRuInfo->text()));
    QTest::mouseClick(w->btnImport, Qt::LeftButton);
    const QString told =
        QStringLiteral("Импортировать словари в общее хранилище могут только редакторы. Ничего не изменено.");
    QCOMPARE(app.messages, QStringList{told});
    QCOMPARE(w->lblStatus->text(), told);
    QVERIFY(!asked);
    QCOMPARE(m_server->psql("SELECT count(*) FROM acr_wt_ru").trimmed(), rowsBefore);
    QCOMPARE(fileHash(app.store().storePath()), fileBefore);
}

// Creates a QApplication, which the windows need. The moc file is included below because the class
// with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestServerStoreWindow)
#include "test_serverstore_window.moc"
