// The dictionaries window as a user drives it (import with progress, append or replace, cancel, a bad file,
// export, keyboard, language), and what the store records of its sources and verify checks of that record.
#include "store/building/storecheck.h"
#include "store/building/storesources.h"
#include "store/engines/storefactory.h"
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/dictionaries/dictionarywork.h"
#include "ui/dictionaries/fdictionaries.h"
#include "ui/main/searchedit.h"
#include "ui/main/wordgrid.h"
#include "ui/main/wordlistmodel.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Outcome = dictionaries::WorkResult::Outcome;
// Lets an Outcome travel inside a QVariant, which is how QSignalSpy keeps the signal's argument
// that run() takes out again.
Q_DECLARE_METATYPE(dictionaries::WorkResult::Outcome)

namespace {

// The order matters: the tests pass 1 to AppFixture where they expect Russian captions and 0 where
// they expect English ones.
const QStringList kLanguageFiles = {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"};
const Entries kRu = {{"китоб", "книга"}, {"хона", "дом"}};
const Entries kTj = {{"вода", "об"}};

// A file that cannot be opened gives a nine-byte marker, which cannot equal a 32-byte digest, so a
// store that has vanished counts as changed.
QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY needs a function returning void. On failure it marks the test as failed and returns from
// this helper, not from its caller. The file is flushed and closed when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What the store's directory holds besides the store and the key: a temporary or a lock left behind.
QStringList leftovers(const QString &dbfPath) {
    // Hidden is needed because QDir otherwise leaves out names that begin with a dot. Only
    // sorbek.ADD is taken off, so an empty result means that nothing else lies in the directory.
    QStringList names = QDir(dbfPath).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("sorbek.ADD"));
    return names;
}

// Every headword of the main window's current word list, in list order.
QStringList listWords(AppFixture &app) {
    WordListModel *model = app.window().wordListModel();
    QStringList words;
    for (int row = 0; row < model->rowCount(); ++row)
        words << model->data(model->index(row, 0)).toString();
    return words;
}

// Counts over a connection of its own, so the answer is what the store file holds and not what the
// window believes. The table name is joined into the SQL because a name cannot be bound as a
// parameter; -1 means the query gave no row.
qint64 tableRows(const StoreFixture &fx, const char *table) {
    store::SqlDatabase db = fx.openRaw();
    store::SqlStatement q = db.prepare(QByteArray("SELECT count(*) FROM ") + table);
    return q.step() ? q.int64(0) : -1;
}

// A DSL dictionary with `cards` cards, Tajik into Russian.
QByteArray bigDsl(int cards) {
    // Three header lines and a blank line, then the cards: the headword at the start of a line,
    // its body after a TAB, and a blank line to end the card. The headwords are калима0, калима1
    // and so on, all different.
    QByteArray dsl = "#NAME \"Big\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n";
    for (int i = 0; i < cards; ++i)
        dsl += "калима" + QByteArray::number(i) + "\n\t[m1][trn]слово " + QByteArray::number(i) +
               "[/trn][/m]\n\n";
    return dsl;
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function, and again for each data
// row. They put in and take out the static hooks through which the tests stand in for the user's
// file dialog and step into the worker. Most tests build a fresh AppFixture, open the window with
// open() and carry out a command with run().
class TestDictionaries : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void importsDslWithProgress();
    void appendOrReplace_data();
    void appendOrReplace();
    void cancelledImportChangesNothing_data();
    void cancelledImportChangesNothing();
    void badFileShowsItsLine_data();
    void badFileShowsItsLine();
    void exportWritesWhatTheToolWrites_data();
    void exportWritesWhatTheToolWrites();
    void keyboardUse();
    void languageSwitchRetitles();

    void storeRecordsItsSources();
    void verifyChecksTheRecord_data();
    void verifyChecksTheRecord();

private:
    // Opens the window through the menu item, as a user does.
    TfrmDictionaries *open(AppFixture &app);
    // Runs the command under the file the chooser answers with, and waits for its work to end.
    Outcome run(TfrmDictionaries *w, QPushButton *button, const QString &file);

    QString m_answer; // what the file chooser answers
    // What the chooser was asked for, in order. It is filled even when the answer is empty, so a
    // test can see that a command reached its dialog although no work followed.
    QList<TfrmDictionaries::FileChoice> m_asked;
    // Lives as long as the test object, so the files of all tests share it. Names such as big.dsl
    // are used again, and writeFile truncates what an earlier test wrote.
    QTemporaryDir m_files;
};

void TestDictionaries::init() {
    qRegisterMetaType<Outcome>();
    m_asked.clear();
    m_answer.clear();
    // Takes the place of the real dialog. The lambda reads m_answer when it is called, so a test
    // may change the answer at any time before the click.
    TfrmDictionaries::setFileChooser([this](TfrmDictionaries::FileChoice choice, const QString &, QWidget *) {
        m_asked << choice;
        return m_answer;
    });
}

void TestDictionaries::cleanup() {
    // Both hooks are static and outlast the test, and the progress hook captures local variables
    // of the test that set it. Clearing them here also covers a test that failed halfway.
    TfrmDictionaries::setFileChooser({});
    TfrmDictionaries::setWorkerProgressHook({});
}

// Returns null if the menu item produced no window, so callers check the result. A window that is
// not exposed in time gives just a warning, since QVERIFY cannot be used in a function that
// returns a value.
TfrmDictionaries *TestDictionaries::open(AppFixture &app) {
    app.window().mnDictionaries->trigger();
    TfrmDictionaries *w = app.program().dictionariesWindow();
    if (w && !QTest::qWaitForWindowExposed(w))
        qWarning("the dictionaries window was not shown");
    return w;
}

// The answer is set and the spy attached before the click: the chooser is asked during the click,
// and the end of very short work would otherwise be missed. Waiting also runs the event loop,
// which the worker's reports need. No end within 60 seconds is returned as Failed.
Outcome TestDictionaries::run(TfrmDictionaries *w, QPushButton *button, const QString &file) {
    m_answer = file;
    QSignalSpy finished(w, &TfrmDictionaries::workFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    if (!finished.wait(60000))
        return Outcome::Failed;
    return finished.first().first().value<Outcome>();
}

void TestDictionaries::importsDslWithProgress() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    typeText(app.window().TEdit, QStringLiteral("кито"));
    // Typing moves the position in the list and does not filter it: "хона" is still there although
    // it does not begin with "кито".
    QCOMPARE(listWords(app), QStringList({"китоб", "хона"}));

    TfrmDictionaries *w = open(app);
    QVERIFY(w);
    QVERIFY2(w->lblTjRuInfo->text().startsWith(QStringLiteral("Статей: 2\n")),
             qPrintable(w->lblTjRuInfo->text()));
    w->cbDirection->setCurrentIndex(0);
    w->rbReplace->setChecked(true);
    const QString dsl = m_files.filePath("big.dsl");
    writeFile(dsl, bigDsl(10000));
    // Attached before the import starts, so the first report is recorded too.
    QSignalSpy progress(w, &TfrmDictionaries::workProgressed);
    QCOMPARE(run(w, w->btnImport, dsl), Outcome::Done);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));

    // Rows every few thousand, percentages that only grow, ending complete.
    QVERIFY2(progress.size() >= 3, qPrintable(QString::number(progress.size())));
    qint64 lastRows = 0;
    int lastPercent = 0;
    for (const QList<QVariant> &report : progress) {
        // Equal neighbours are allowed, a step back is not: a later report may repeat the row
        // count or the percentage of the one before.
        QVERIFY(report[0].toLongLong() >= lastRows);
        QVERIFY(report[1].toInt() >= lastPercent && report[1].toInt() <= 100);
        lastRows = report[0].toLongLong();
        lastPercent = report[1].toInt();
    }
    QCOMPARE(lastRows, 10000);
    QCOMPARE(lastPercent, 100);
    QCOMPARE(w->pbProgress->value(), 100);

    // The window counts what the store holds and names the file; the other direction is untouched.
    QCOMPARE(tableRows(app.store(), "acr_wt_ru"), 10000);
    // The label has the row count on its first line, then a line for each source: file name,
    // format in brackets, time and rows. The time changes from run to run, so the text is checked
    // from both ends and not as a whole.
    QVERIFY2(w->lblTjRuInfo->text().startsWith(QStringLiteral("Статей: 10000\nbig.dsl (dsl), ")),
             qPrintable(w->lblTjRuInfo->text()));
    QVERIFY2(w->lblTjRuInfo->text().endsWith(QStringLiteral(", строк: 10000")),
             qPrintable(w->lblTjRuInfo->text()));
    QCOMPARE(w->lblTjRuInfo->toolTip(), QFileInfo(dsl).absoluteFilePath());
    QVERIFY2(w->lblRuTjInfo->text().startsWith(QStringLiteral("Статей: 1\n")),
             qPrintable(w->lblRuTjInfo->text()));

    // The main window reads the new store at once, in the same direction, at the same search text.
    QCOMPARE(app.window().dxNaprPerev->currentIndex(), 1);
    QCOMPARE(app.window().TEdit->text(), QStringLiteral("кито"));
    const QStringList words = listWords(app);
    QCOMPARE(words.size(), 10000);
    QVERIFY(!words.contains(QStringLiteral("хона")));
    QVERIFY(app.window().LastLocateFound == false); // "кито" begins no new headword
    app.window().TEdit->clear();
    // The headwords end at калима9999, so this text begins exactly one of them. A shorter one such
    // as калима999 would also begin калима9990 and its neighbours.
    typeText(app.window().TEdit, QStringLiteral("калима9999"));
    QVERIFY(app.window().LastLocateFound);
    QCOMPARE(app.window().wordListModel()->list()->textField()->asText().value_or(QString()),
             QStringLiteral("калима9999"));
    QTest::keyClick(app.window().TEdit, Qt::Key_Return);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
    QVERIFY(!app.window().cards().empty());
}

// The imported file holds the single headword "нав". Appending puts it among the words of the
// chosen direction, replacing leaves it alone there, and the other direction must keep its own
// words in either case. Appending records two sources, because the record of the file the store
// was built from stays; replacing leaves one.
void TestDictionaries::appendOrReplace_data() {
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("direction"); // of the window's combo: 0 Tajik–Russian, 1 Russian–Tajik
    QTest::addColumn<QStringList>("tjRuWords");
    QTest::addColumn<QStringList>("ruTjWords");
    QTest::addColumn<int>("recordedSources"); // of the direction imported into
    QTest::newRow("append to Tajik-Russian")
        << true << 0 << QStringList{"китоб", "нав", "хона"} << QStringList{"вода"} << 2;
    QTest::newRow("replace Tajik-Russian") << false << 0 << QStringList{"нав"} << QStringList{"вода"} << 1;
    QTest::newRow("append to Russian-Tajik")
        << true << 1 << QStringList{"китоб", "хона"} << QStringList{"вода", "нав"} << 2;
    QTest::newRow("replace Russian-Tajik")
        << false << 1 << QStringList{"китоб", "хона"} << QStringList{"нав"} << 1;
}

void TestDictionaries::appendOrReplace() {
    QFETCH(bool, append);
    QFETCH(int, direction);
    QFETCH(QStringList, tjRuWords);
    QFETCH(QStringList, ruTjWords);
    QFETCH(int, recordedSources);
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    TfrmDictionaries *w = open(app);
    QVERIFY(w);
    w->cbDirection->setCurrentIndex(direction);
    (append ? w->rbAppend : w->rbReplace)->setChecked(true);
    const QString tab = m_files.filePath("new.tab");
    writeFile(tab, "нав\tновый\n");
    QCOMPARE(run(w, w->btnImport, tab), Outcome::Done);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));

    // The main window starts in the Tajik-Russian direction, so that list is checked before the
    // switch to index 0, which shows Russian-Tajik.
    QCOMPARE(listWords(app), tjRuWords);
    app.window().dxNaprPerev->setCurrentIndex(0);
    app.window().dxNaprPerevChange();
    QCOMPARE(listWords(app), ruTjWords);

    QLabel *info = direction == 0 ? w->lblTjRuInfo : w->lblRuTjInfo;
    const QStringList lines = info->text().split('\n');
    // One line for the count and one for each recorded source, so 3 lines after appending and 2
    // after replacing.
    QCOMPARE(lines.size(), 1 + recordedSources);
    QCOMPARE(lines[0], QStringLiteral("Статей: %1").arg((direction == 0 ? tjRuWords : ruTjWords).size()));
    // The newest source comes last, after the record of the original file where that was kept.
    QVERIFY2(lines.last().startsWith(QStringLiteral("new.tab (tabfile), ")), qPrintable(lines.last()));
    // The dereferenced pointer gives checkStore an lvalue that lives until the end of the
    // statement; the raw connection is closed straight after it.
    QVERIFY(store::checkStore(*std::make_unique<store::SqlDatabase>(app.store().openRaw())).clean());
}

void TestDictionaries::cancelledImportChangesNothing_data() {
    QTest::addColumn<bool>("escape"); // cancelled by the Escape key, else by the Cancel button
    QTest::addColumn<bool>("append");
    QTest::newRow("Cancel button, replacing") << false << false;
    QTest::newRow("Cancel button, appending") << false << true;
    QTest::newRow("Escape key, replacing") << true << false;
}

void TestDictionaries::cancelledImportChangesNothing() {
    QFETCH(bool, escape);
    QFETCH(bool, append);
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    TfrmDictionaries *w = open(app);
    QVERIFY(w);
    w->cbDirection->setCurrentIndex(0);
    (append ? w->rbAppend : w->rbReplace)->setChecked(true);
    const QString dsl = m_files.filePath("big.dsl");
    writeFile(dsl, bigDsl(20000));
    // Taken after the window is open and before the import, so any difference later comes from the
    // cancelled work.
    const QByteArray before = fileHash(app.store().storePath());
    const QByteArray keyBefore = fileHash(app.store().keyFile());

    // At the first report of read rows the worker waits until the user's cancel has been handled: the
    // cancel then lands at a known point, well before the end of the file.
    std::atomic_int reports{0};
    TfrmDictionaries::setWorkerProgressHook([&](const dictionaries::WorkProgress &p) {
        // Reports without rows return before the counter is touched. The first one with rows finds
        // 0, raises it to 1 and goes on to cancel; a later one would raise it to 2.
        if (p.rows == 0 || reports++ > 0)
            return;
        // The call is queued to the window's thread, where the event loop inside run() carries it
        // out, and the worker is blocked until the key or click has been handled. This works only
        // because the hook is called on another thread: a blocking call to one's own thread would
        // wait for ever.
        QMetaObject::invokeMethod(
            w,
            [w, escape] {
                if (escape)
                    QTest::keyClick(w, Qt::Key_Escape);
                else
                    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
            },
            Qt::BlockingQueuedConnection);
    });
    QSignalSpy progress(w, &TfrmDictionaries::workProgressed);
    QCOMPARE(run(w, w->btnImport, dsl), Outcome::Cancelled);

    // Exactly one report with rows: after the cancel was handled the worker read no further batch
    // that it would have reported.
    QCOMPARE(reports.load(), 1);
    QVERIFY(progress.last()[0].toLongLong() < 20000);
    // Comparing digests of the whole file proves more than comparing rows: a write that was rolled
    // back but changed a single byte would show.
    QCOMPARE(fileHash(app.store().storePath()), before);
    QCOMPARE(fileHash(app.store().keyFile()), keyBefore);
    QCOMPARE(leftovers(app.store().dbfPath()), QStringList());
    QCOMPARE(w->lblStatus->text(), QStringLiteral("Отменено; словари не изменены"));
    QCOMPARE(w->pbProgress->value(), 0);
    QVERIFY(w->isVisible()); // Escape cancelled the work, it did not close the window
    QVERIFY(w->btnImport->isEnabled());
    QVERIFY(!w->btnCancel->isEnabled());
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
    QCOMPARE(listWords(app), QStringList({"китоб", "хона"}));
}

void TestDictionaries::badFileShowsItsLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("where"); // what the message must name: file and line
    const QByteArray header = "#NAME \"Bad\"\n#INDEX_LANGUAGE \"Tajik\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n";
    QTest::newRow("DSL, blank line after a headword")
        << "bad.dsl" << header + "нав\n\t[m1]новый[/m]\n\nбад\n\n\tплохо\n"
        << false << "bad.dsl:9: ";
    // The contents language is missing. No line number is expected here, just the file name and
    // the colon after it.
    QTest::newRow("DSL, missing header line")
        << "bad.dsl" << QByteArray("#NAME \"Bad\"\n\nнав\n\tновый\n") << false << "bad.dsl:";
    QTest::newRow("tabfile, line without a TAB")
        << "bad.tab" << QByteArray("нав\tновый\nбад плохо\n") << false << "bad.tab:2: ";
    // "хона" is already in kRu, so this must append: when replacing, the old entries would go and
    // the headword would be no duplicate.
    QTest::newRow("TSV, headword already in the store")
        << "bad.tsv" << QByteArray("нав\tновый\nхона\tдом\n") << true << "bad.tsv:2: duplicate headword";
}

void TestDictionaries::badFileShowsItsLine() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, append);
    QFETCH(QString, where);
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    TfrmDictionaries *w = open(app);
    QVERIFY(w);
    w->cbDirection->setCurrentIndex(0);
    (append ? w->rbAppend : w->rbReplace)->setChecked(true);
    const QString path = m_files.filePath(name);
    writeFile(path, content);
    const QByteArray before = fileHash(app.store().storePath());
    QCOMPARE(run(w, w->btnImport, path), Outcome::Failed);

    QCOMPARE(app.messages.size(), 1);
    const QString message = app.messages.first();
    QVERIFY2(message.startsWith(QStringLiteral("Импорт не выполнен, словари не изменены:\n\n")),
             qPrintable(message));
    // filePath only joins the directory and the text, so it also serves for a name followed by a
    // line number. The message must hold the full path.
    QVERIFY2(message.contains(m_files.filePath(where)), qPrintable(message));
    QCOMPARE(fileHash(app.store().storePath()), before);
    QCOMPARE(leftovers(app.store().dbfPath()), QStringList());
    QCOMPARE(listWords(app), QStringList({"китоб", "хона"}));
}

void TestDictionaries::exportWritesWhatTheToolWrites_data() {
    QTest::addColumn<int>("direction");
    // The tool's name for the same table: "ru" is acr_wt_ru, which the window shows as
    // Tajik-Russian, direction 0.
    QTest::addColumn<QString>("table");
    QTest::newRow("Tajik-Russian") << 0 << "ru";
    QTest::newRow("Russian-Tajik") << 1 << "tj";
}

void TestDictionaries::exportWritesWhatTheToolWrites() {
    QFETCH(int, direction);
    QFETCH(QString, table);
    // Articles with the characters the TSV form escapes.
    const Entries ru = {{"китоб", "книга\\nкниги"}, {"об", "вода\\tводы\\\\"}, {"хона", "дом"}};
    AppFixture app(ru, {{"вода", "об\\nоби"}, {"дом", "хона"}}, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    TfrmDictionaries *w = open(app);
    QVERIFY(w);
    w->cbDirection->setCurrentIndex(direction);
    const QString mine = m_files.filePath("window.tsv");
    QCOMPARE(run(w, w->btnExport, mine), Outcome::Done);
    // The command must ask once, and for a file to export to; an import dialog or a second
    // question would fail here.
    QCOMPARE(m_asked, QList<TfrmDictionaries::FileChoice>{TfrmDictionaries::FileChoice::Export});
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));

    const QString theirs = m_files.filePath("tool.tsv");
    QProcess tool;
    // The tool is a separate process reading the same store with the same key, while the
    // application still has it open.
    tool.start(QStringLiteral(SORBEK_TOOL), {"export", "--table", table, "--out", theirs, "--store",
                                             app.store().dbfPath(), "--key-file", app.store().keyFile()});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(fileBytes(mine), fileBytes(theirs));
    // Makes sure that the comparison above covers an escaped character: the line break must stand
    // in the file as a backslash and an n. Each direction has an article with one.
    QVERIFY(fileBytes(mine).contains("\\n"));
    QVERIFY2(w->lblStatus->text().contains(mine), qPrintable(w->lblStatus->text()));
}

void TestDictionaries::keyboardUse() {
    AppFixture app(kRu, kTj, 0, {}, kLanguageFiles); // English: mnemonics typed as Latin letters
    QVERIFY(app.started());
    app.showAndActivate();
    TfrmDictionaries *w = open(app);
    QVERIFY(w);
    // Key presses and QApplication::focusWidget() depend on the active window, so nothing below
    // may run before this one is active.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // Every control has a name for screen readers.
    for (QWidget *control : w->findChildren<QWidget *>())
        if (!control->objectName().isEmpty() && !control->objectName().startsWith("qt_") &&
            (control->focusPolicy() != Qt::NoFocus || control == w->lblTjRuInfo ||
             control == w->lblRuTjInfo || control == w->pbProgress || control == w->lblStatus))
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));

    // Tab reaches every command; the disabled Cancel is skipped while nothing runs.
    QSet<QWidget *> reached;
    // The widget with the focus is noted before each Tab, so the starting one counts as well.
    // Twelve presses are given to reach the five controls named below.
    for (int i = 0; i < 12; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget *control : std::initializer_list<QWidget *>{w->cbDirection, w->rbAppend, w->btnImport,
                                                             w->btnExport, w->btnClose})
        QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
    QVERIFY(!reached.contains(w->btnCancel));

    // Mnemonics: Alt+D the direction, Alt+R the replace choice, Alt+E export, Alt+I import.
    QTest::keyClick(w, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), w->cbDirection);
    QTest::keyClick(w, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(w->rbReplace->isChecked()); // a button's mnemonic clicks it animated
    QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(w->rbAppend->isChecked());
    m_answer.clear(); // the dialogs are cancelled: nothing runs
    QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(w, Qt::Key_I, Qt::AltModifier);
    // Both questions are recorded although the empty answer stops the work. The comparison is
    // retried because a mnemonic's click may arrive a little later, as with the radio buttons
    // above.
    QTRY_COMPARE(m_asked, (QList<TfrmDictionaries::FileChoice>{TfrmDictionaries::FileChoice::Export,
                                                               TfrmDictionaries::FileChoice::Import}));

    // Enter is the import, from the direction list as from anywhere without a button of its own.
    w->cbDirection->setFocus();
    QTest::keyClick(w->cbDirection, Qt::Key_Return);
    // Two questions came from the mnemonics, so this is the third. It is compared at once, with no
    // retry: Enter must have asked by the time keyClick returns.
    QCOMPARE(m_asked.size(), 3);
    QCOMPARE(m_asked.last(), TfrmDictionaries::FileChoice::Import);

    // Esc closes the window when nothing runs; the menu item brings it back.
    QTest::keyClick(w, Qt::Key_Escape);
    QTRY_VERIFY(!w->isVisible());
    // The same pointer comes back: closing hides the window and does not destroy it, so w stays
    // usable after Escape.
    QCOMPARE(open(app), w);
    QVERIFY(w->isVisible());
}

void TestDictionaries::languageSwitchRetitles() {
    AppFixture app(kRu, kTj, 1, {}, kLanguageFiles);
    QVERIFY(app.started());
    app.showAndActivate();
    QCOMPARE(app.window().mnDictionaries->text(), QStringLiteral("Словари…"));
    TfrmDictionaries *w = open(app);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Словари"));
    QCOMPARE(w->btnImport->text(), QStringLiteral("&Импорт…"));

    // The dictionaries window stays open during the switch, so the checks that follow show that
    // its captions change in place without it being opened again.
    app.window().dxBarButton4->trigger(); // English
    QCOMPARE(app.window().mnDictionaries->text(), QStringLiteral("Dictionaries…"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Dictionaries"));
    QCOMPARE(w->btnImport->text(), QStringLiteral("&Import…"));
    QCOMPARE(w->cbDirection->itemText(1), QStringLiteral("Russian-Tajik"));
    QCOMPARE(w->btnClose->accessibleName(), QStringLiteral("Close"));
    // The composed texts follow the language too.
    QVERIFY2(w->lblTjRuInfo->text().startsWith(QStringLiteral("Entries: 2\ntj-ru.tsv (tsv), ")) ||
                 w->lblTjRuInfo->text().startsWith(QStringLiteral("Entries: 2\n")),
             qPrintable(w->lblTjRuInfo->text()));
    // The row count of the source is translated as well: ", 2 rows" here, where the Russian text
    // has ", строк: 2".
    QVERIFY2(w->lblTjRuInfo->text().endsWith(QStringLiteral(", 2 rows")), qPrintable(w->lblTjRuInfo->text()));

    app.window().dxBarButton3->trigger(); // Russian again
    QCOMPARE(w->windowTitle(), QStringLiteral("Словари"));
    QVERIFY2(w->lblTjRuInfo->text().startsWith(QStringLiteral("Статей: 2\n")),
             qPrintable(w->lblTjRuInfo->text()));

    // A window first opened after a switch comes up in the language chosen.
    AppFixture english(kRu, kTj, 0, {}, kLanguageFiles);
    QVERIFY(english.started());
    TfrmDictionaries *e = open(english);
    QVERIFY(e);
    QCOMPARE(e->windowTitle(), QStringLiteral("Dictionaries"));
    QCOMPARE(e->rbReplace->text(), QStringLiteral("&Replace the dictionary with the file's entries"));
}

void TestDictionaries::storeRecordsItsSources() {
    StoreFixture fx({{"китоб", "книга"}}, {{"вода", "об"}});
    // As built: each table names the file it came from.
    {
        // The braces close this raw connection before the import below opens its editor on the
        // same store.
        store::SqlDatabase db = fx.openRaw();
        const auto records = store::readSourceRecords(db);
        QVERIFY(records);
        QCOMPARE(records->size(), size_t(2));
        QCOMPARE((*records)[0].table, store::DictTable::TajikRussian);
        QCOMPARE((*records)[0].format, QStringLiteral("tsv"));
        QCOMPARE((*records)[0].rows, 1);
        QVERIFY(QFileInfo((*records)[0].file).isAbsolute());
        QVERIFY((*records)[0].imported.isValid());
        // The time is recorded in UTC and must be within ten minutes of now, either way. A local
        // time stored as UTC would be off by the zone's offset and fail wherever that is ten
        // minutes or more.
        QVERIFY(qAbs((*records)[0].imported.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    }
    // An import through the window's work function appends its record to those of the rows it keeps, and
    // leaves the other table's as they were.
    const QString tab = m_files.filePath("more.tab");
    writeFile(tab, "нав\tновый\nкуҳна\tстарый\n");
    dictionaries::ImportRequest request;
    // Only a way to open the editor is handed over, and runImport calls it when it needs one. The
    // address is copied into the lambda, so the request does not refer back to the fixture.
    request.openEditor = [address = fx.address()] { return store::openDictionaryEditor(address); };
    request.table = store::DictTable::TajikRussian;
    request.format = store::SourceFormat::Tabfile;
    request.file = tab;
    request.append = true;
    std::atomic_bool cancel{false};
    // Called directly, without window or worker thread. The progress callback is empty and cancel
    // stays false, so the work runs to its end before the next line.
    const dictionaries::WorkResult result = dictionaries::runImport(request, {}, cancel);
    QCOMPARE(int(result.outcome), int(Outcome::Done));
    // rows is the table's new total, 1 kept + 2 imported = 3, while added counts just the imported
    // ones.
    QCOMPARE(result.rows, 3);
    QCOMPARE(result.added, 2);
    store::SqlDatabase db = fx.openRaw();
    const store::TableSummary ru = store::summarizeTable(db, store::DictTable::TajikRussian);
    QCOMPARE(ru.rows, 3);
    QVERIFY(ru.sources);
    QCOMPARE(ru.sources->size(), size_t(2));
    // Index 0 is the record from building the store; the import's own record follows it. Its rows
    // are the 2 it brought, not the 3 now in the table.
    QCOMPARE(ru.sources->at(1).file, QFileInfo(tab).absoluteFilePath());
    QCOMPARE(ru.sources->at(1).format, QStringLiteral("tabfile"));
    QCOMPARE(ru.sources->at(1).rows, 2);
    const store::TableSummary tj = store::summarizeTable(db, store::DictTable::RussianTajik);
    QCOMPARE(tj.rows, 1);
    QCOMPARE(tj.sources->size(), size_t(1));
    const store::CheckReport report = store::checkStore(db);
    QVERIFY2(report.clean(), qPrintable(report.problems.join('\n')));
    // The report sums the recorded rows for each table, 1 + 2 = 3 from two files, and uses the
    // singular for one file and one row.
    QVERIFY2(report.lines.contains(
                 QStringLiteral("sorbek_sources: acr_wt_ru 2 files (3 rows), acr_wt_tj 1 file (1 row)")),
             qPrintable(report.lines.join('\n')));
}

void TestDictionaries::verifyChecksTheRecord_data() {
    QTest::addColumn<QByteArray>("change"); // SQL run on a freshly built store
    QTest::addColumn<QString>("problem");   // what verify reports; empty: clean
    QTest::addColumn<QString>("line");      // a line the report must hold
    // A store without the record table is accepted: the report says so in a line and counts no
    // problem.
    QTest::newRow("a store made before sources were recorded")
        << QByteArray("DROP TABLE sorbek_sources") << QString()
        << "sorbek_sources: none (where the entries came from is not recorded)";
    // The fixture's table holds one row and its record says one; with 5 the sources claim more
    // than is there.
    QTest::newRow("more rows recorded than the table holds")
        << QByteArray("UPDATE sorbek_sources SET rows = 5 WHERE tbl = 'acr_wt_ru'")
        << "sorbek_sources: its sources gave 5 rows but acr_wt_ru holds 1 row" << QString();
    QTest::newRow("a record naming no table")
        << QByteArray("UPDATE sorbek_sources SET tbl = 'words' WHERE tbl = 'acr_wt_tj'")
        << "sorbek_sources: 1 record naming no dictionary table" << QString();
    // There is no WHERE, so the records of both tables are changed and the message counts 2. The
    // same holds for the unreadable time below.
    QTest::newRow("an unknown format") << QByteArray("UPDATE sorbek_sources SET format = 'mobi'")
                                       << "sorbek_sources: 2 records naming no known format" << QString();
    QTest::newRow("an unreadable time") << QByteArray("UPDATE sorbek_sources SET imported = 'yesterday'")
                                        << "sorbek_sources: 2 records without a readable time" << QString();
    // The expected text stops at "instead of" because problems are compared by their beginning;
    // the full column list need not be repeated here.
    QTest::newRow("a table of other columns")
        << QByteArray("DROP TABLE sorbek_sources; CREATE TABLE sorbek_sources (file TEXT)")
        << "schema: table sorbek_sources has columns (file TEXT) instead of" << QString();
}

void TestDictionaries::verifyChecksTheRecord() {
    QFETCH(QByteArray, change);
    QFETCH(QString, problem);
    QFETCH(QString, line);
    StoreFixture fx({{"китоб", "книга"}}, {{"вода", "об"}});
    fx.exec(change);
    store::SqlDatabase db = fx.openRaw();
    const store::CheckReport report = store::checkStore(db);
    if (problem.isEmpty()) {
        QVERIFY2(report.clean(), qPrintable(report.problems.join('\n')));
    } else {
        // Exactly one: a damaged record must be reported once and not set off further complaints
        // about the rest of the store.
        QCOMPARE(report.problems.size(), 1);
        QVERIFY2(report.problems.first().startsWith(problem), qPrintable(report.problems.first()));
    }
    if (!line.isEmpty())
        QVERIFY2(report.lines.contains(line), qPrintable(report.lines.join('\n')));
    // The window reads such a store all the same.
    const store::TableSummary ru = store::summarizeTable(db, store::DictTable::TajikRussian);
    // The row count comes from the dictionary table itself, so it stays 1 even where the source
    // table is gone, has other columns or holds values that cannot be read.
    QCOMPARE(ru.rows, 1);
}

QTEST_MAIN(TestDictionaries)
#include "test_dictionaries.moc"
