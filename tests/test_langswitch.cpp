// Switching the interface language: index, loaded language, file reads, the pass over windows and data
// modules, the default font, and painting during a pass.

#include "lang/languagemanager.h"
#include "lang/widgetfont.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

namespace langtest {

// Records, for each text written, the window it belongs to and whether that window could paint then.
struct WriteRecord {
    // Class name as the window's meta-object gives it, namespace included:
    // "langtest::LookupWindow", not "LookupWindow".
    QString window;
    bool updatesEnabled;
};

// The list is shared by the probes of all windows and outlives a single test, so init() has to
// clear it. Without that, the checks on writes().size() would also count writes made by earlier
// tests.
QList<WriteRecord> &writes() {
    static QList<WriteRecord> list;
    return list;
}

// A child object whose Caption setter doubles as a sensor: when a language pass writes the text,
// the setter notes the state of the window at that very moment. A check made after the pass could
// not see this, because painting is enabled again by then.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    // The window becomes both the parent, which deletes the probe, and the object observed, so
    // m_window stays valid for as long as the probe can be written to.
    explicit Probe(QWidget *window) : QObject(window), m_window(window) {
        setObjectName(QStringLiteral("Probe"));
    }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) {
        m_caption = caption;
        // metaObject() is virtual, so this yields the most derived class although m_window is a
        // plain QWidget pointer.
        writes().append(
            {QString::fromLatin1(m_window->metaObject()->className()), m_window->updatesEnabled()});
    }

private:
    QWidget *m_window;
    QString m_caption = QStringLiteral("probe design");
};

// Counts repaint passes (update requests) and paint events that arrive outside one.
class PaintCounting : public QWidget {
    Q_OBJECT

public:
    int updateRequests = 0;
    int paints = 0;
    int strayPaints = 0;

protected:
    // QWidget::event() delivers the paint events of an update request before it returns, so the
    // flag held around that call tells paints inside the pass from strays. Other events go
    // straight to the base class and leave the flag alone.
    bool event(QEvent *event) override {
        if (event->type() != QEvent::UpdateRequest)
            return QWidget::event(event);
        ++updateRequests;
        // Must be set before the base call and dropped after it; otherwise paintEvent() would
        // count regular paints as stray ones.
        m_inUpdate = true;
        const bool handled = QWidget::event(event);
        m_inUpdate = false;
        return handled;
    }
    void paintEvent(QPaintEvent *event) override {
        ++paints;
        if (!m_inUpdate)
            ++strayPaints;
        QWidget::paintEvent(event);
    }

private:
    bool m_inUpdate = false;
};

// The object name is set as well as the text because a label without one could not be told from
// its siblings by name. The parent owns the label.
QLabel *label(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The main test window. Its design font and texts differ from what the tests expect after a pass,
// so an untouched value can be told from a translated one.
class LookupWindow : public PaintCounting {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "Tfrmmain")

public:
    LookupWindow() {
        setWindowTitle(QStringLiteral("Словарь"));
        QFont design(QStringLiteral("MS Sans Serif"));
        design.setPointSize(8);
        // Bold is the attribute a language's default font must not disturb; defaultFontFromFile()
        // checks that it survives the change of face.
        design.setBold(true);
        setFont(design);
        onlyEnglish = label(this, "OnlyEnglish", QStringLiteral("design EN"));
        onlyRussian = label(this, "OnlyRussian", QStringLiteral("design RU"));
        // Sets no font of its own, so it shows whether the window's new font is inherited by
        // children.
        follower = label(this, "Follower", QStringLiteral("follows the window"));
        ownFont = label(this, "OwnFont", QStringLiteral("has its own font"));
        QFont own(QStringLiteral("Palatino Linotype"));
        own.setPointSize(10);
        // An explicitly set family and size win over inherited ones in Qt, so this label must keep
        // Palatino Linotype 10 while the window changes to Tahoma or Arial.
        ownFont->setFont(own);
        probe = new Probe(this);
    }

    QLabel *onlyEnglish;
    QLabel *onlyRussian;
    QLabel *follower;
    QLabel *ownFont;
    Probe *probe;
};

// Also carries a Probe, so a pass over this window leaves a record in writes() next to the one of
// LookupWindow; that is how the order of windows is observed.
class AboutWindow : public PaintCounting {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TfrmAbout")

public:
    AboutWindow() {
        setWindowTitle(QStringLiteral("О программе..."));
        new Probe(this);
    }
};

// Has no Probe and so adds nothing to writes(). Its title is translated by the English fixture but
// not by the Russian one, which lets the tests see a pass that changes the font and leaves the
// title.
class CardWindow : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TCardFrm")

public:
    CardWindow() { setWindowTitle(QStringLiteral("CardFrm")); }
};

// Stands for a non-visual object with a translatable property. DisplayLabel is a declared
// property, so it can be set by name through the meta-object.
class TableSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DisplayLabel READ displayLabel WRITE setDisplayLabel)

public:
    using QObject::QObject;
    QString displayLabel() const { return m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }

private:
    QString m_label = QStringLiteral("Lang");
};

// Not a widget, so it cannot turn up among the application's top-level widgets; tests have to hand
// it to the manager with addDataModule().
class DataModule : public QObject {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TDMain")

public:
    DataModule() {
        setObjectName(QStringLiteral("DMain"));
        tbSetups = new TableSource(this);
        tbSetups->setObjectName(QStringLiteral("tbSetups"));
    }
    TableSource *tbSetups;
};

} // namespace langtest

using langtest::AboutWindow;
using langtest::CardWindow;
using langtest::DataModule;
using langtest::LookupWindow;

namespace {

// Equal to the title set in LookupWindow's constructor and deliberately unequal to
// kRussianCaption. With the same text in both, a Russian pass would look like no pass.
const QString kDesignCaption = QStringLiteral("Словарь");
const QString kRussianCaption = QStringLiteral("Словарь (RUS)");
const QString kEnglishCaption = QStringLiteral("Dictionary");
const QString kOnlyRussian = QStringLiteral("Только по-русски");
const QString kOnlyEnglish = QStringLiteral("Only in English");

// SORBEK_FIXTURES has to be a string literal macro, since it is joined to the path by literal
// concatenation at compile time.
QString fixture(const char *name) {
    return QStringLiteral(SORBEK_FIXTURES "/lang/switch/") + QLatin1String(name);
}

// Steps run from left to right: "2,R" sets index 2 and then calls RefreshLanguage(). toInt()
// yields 0 for text that is no number, so a mistyped step would select English instead of failing.
void runSteps(LanguageManager &manager, const QString &steps) {
    for (const QString &step : steps.split(u',', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("R"))
            manager.RefreshLanguage();
        else
            manager.setCurrentLanguageIndex(step.toInt());
    }
}

} // namespace

// init() and cleanup() run around each test function and each data row, so every sequence starts
// with fresh language files and no windows left from the one before.
class TestLangSwitch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithNoLanguage();
    void sequences_data();
    void sequences();
    void sameIndexDoesNothing();
    void refreshReadsTheFilesAgain();
    void loadedLanguageIsNotReadAgain();
    void missingFileThenBack();
    void noFileEverReadLeavesFontsAlone();
    void windowCreatedAfterTheSwitchKeepsDesignTexts();
    void paintingSuspendedAndOneRepaint();
    void windowWithPaintingOffStaysOff();
    void defaultFontFromFile();
    void defaultFontWithoutFileEntryIsSystemFont();
    void dataModulesTranslatedOnce();
    void windowSourceSetsTheOrder();
    void windowWithoutKeyIsReportedOthersGoOn();
    void defaultWindowsAreRealWindows();

private:
    QString dirFile(const char *name) const { return m_dir->filePath(QLatin1String(name)); }
    void install(const char *fixtureName, const char *asName) {
        // QFile::copy() refuses to overwrite, so the old file has to go first. This matters when a
        // test replaces a file that init() has already installed.
        QFile::remove(dirFile(asName));
        QVERIFY(QFile::copy(fixture(fixtureName), dirFile(asName)));
    }
    void writeFile(const char *name, const QByteArray &bytes) {
        QFile file(dirFile(name));
        // Truncating drops the fixture's contents, so afterwards the file holds just the entries
        // given here.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// The files are copied into a temporary directory because tests delete and rewrite them; the
// fixtures themselves stay as they are.
void TestLangSwitch::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    install("ENU.txt", "ENU.txt");
    install("RUS.txt", "RUS.txt");
    langtest::writes().clear();
}

void TestLangSwitch::cleanup() {
    // Done before the comparison, so the directory is removed even when the check on leftover
    // windows fails.
    m_dir.reset();
    QCOMPARE(QApplication::topLevelWidgets().size(), 0); // each test cleans up its windows
}

void TestLangSwitch::startsWithNoLanguage() {
    LanguageManager manager(m_dir->path());
    // Creating the manager reads no file: index and loaded language both start at kNoLanguage, and
    // the table is empty until an index is set.
    QCOMPARE(manager.CurrentLanguageIndex(), LanguageManager::kNoLanguage);
    QCOMPARE(manager.loadedLanguageIndex(), LanguageManager::kNoLanguage);
    QVERIFY(manager.translationTable().isEmpty());
    QVERIFY(!manager.isDefaultFontSet());

    const QList<LanguageEntry> &languages = LanguageManager::languages();
    QCOMPARE(languages.size(), 2);
    QCOMPARE(languages[0].fileName, QStringLiteral("ENU"));
    QCOMPARE(languages[0].localeId, 1033);
    QCOMPARE(languages[1].fileName, QStringLiteral("RUS"));
    QCOMPARE(languages[1].localeId, 1049);
    // Compared as QFileInfo, so two spellings of the path to the same file count as equal.
    QCOMPARE(QFileInfo(manager.languageFilePath(0)), QFileInfo(dirFile("ENU.txt")));
    QCOMPARE(QFileInfo(manager.languageFilePath(1)), QFileInfo(dirFile("RUS.txt")));
    // The list has two entries, so 2 is the first index past its end and -1 the last one before
    // its start; neither may produce a path.
    QVERIFY(manager.languageFilePath(2).isEmpty());
    QVERIFY(manager.languageFilePath(-1).isEmpty());
}

// The expected indexes fit a refresh that replaces index i by |i - 1| twice. So 0 goes to 1 and
// back to 0, 3 goes to 2 and then 1, and -5 goes to 6 and then 5. Files are read just for the
// steps that land on 0 or 1, which decides the loaded language and the texts.
void TestLangSwitch::sequences_data() {
    QTest::addColumn<QString>("steps"); // indexes set in turn; R = RefreshLanguage
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("onlyEnglish");
    QTest::addColumn<QString>("onlyRussian");

    const QString designEn = QStringLiteral("design EN");
    const QString designRu = QStringLiteral("design RU");

    QTest::newRow("saved 1") << "1" << 1 << 1 << kRussianCaption << designEn << kOnlyRussian;
    QTest::newRow("saved 1, About refresh passes English")
        << "1,R" << 1 << 1 << kRussianCaption << kOnlyEnglish << kOnlyRussian;
    QTest::newRow("saved 0, About refresh passes Russian")
        << "0,R" << 0 << 0 << kEnglishCaption << kOnlyEnglish << kOnlyRussian;
    // Index 2 is kept as the current index but has no file, so the loaded language stays -1 and
    // the design texts remain.
    QTest::newRow("saved 2 alone reads nothing") << "2" << 2 << -1 << kDesignCaption << designEn << designRu;
    // The refresh passes through 1, then 0: Russian is read first, and its label text remains
    // because the English file has no entry to replace it.
    QTest::newRow("saved 2 ends on English")
        << "2,R" << 0 << 0 << kEnglishCaption << kOnlyEnglish << kOnlyRussian;
    // The first refresh step lands on 2, which has no file, and the second on 1. English is not
    // visited, so its label keeps the design text.
    QTest::newRow("saved 3 ends on Russian")
        << "3,R" << 1 << 1 << kRussianCaption << designEn << kOnlyRussian;
    QTest::newRow("saved 4 stays outside") << "4,R" << 2 << -1 << kDesignCaption << designEn << designRu;
    QTest::newRow("saved -5 stays outside") << "-5,R" << 5 << -1 << kDesignCaption << designEn << designRu;
    // With nothing set the index is -1: |-1 - 1| is 2, and |2 - 1| is 1.
    QTest::newRow("nothing saved: refresh from -1 ends on Russian")
        << "R" << 1 << 1 << kRussianCaption << designEn << kOnlyRussian;
    QTest::newRow("English chosen while English is current")
        << "0,0" << 0 << 0 << kEnglishCaption << kOnlyEnglish << designRu;
    // OnlyEnglish is written during the middle step, and the last Russian pass has no entry for
    // it, so it ends with English text in a Russian window.
    QTest::newRow("back and forth keeps texts only one file has")
        << "1,0,1" << 1 << 1 << kRussianCaption << kOnlyEnglish << kOnlyRussian;
    QTest::newRow("outside and back to the loaded language")
        << "0,7,0" << 0 << 0 << kEnglishCaption << kOnlyEnglish << designRu;
    // INT_MIN - 1 wraps to INT_MAX, and the second step gives INT_MAX - 1. Both lie outside the
    // list, so no file is read.
    QTest::newRow("lowest index wraps instead of overflowing")
        << "-2147483648,R" << INT_MAX - 1 << -1 << kDesignCaption << designEn << designRu;
}

void TestLangSwitch::sequences() {
    QFETCH(QString, steps);
    QFETCH(int, index);
    QFETCH(int, loaded);
    QFETCH(QString, caption);
    QFETCH(QString, onlyEnglish);
    QFETCH(QString, onlyRussian);

    // The window exists before the first switch and no window source is set, so the manager has to
    // find it by itself.
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    runSteps(manager, steps);
    QCOMPARE(manager.CurrentLanguageIndex(), index);
    QCOMPARE(manager.loadedLanguageIndex(), loaded);
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(window.onlyEnglish->text(), onlyEnglish);
    QCOMPARE(window.onlyRussian->text(), onlyRussian);
}

void TestLangSwitch::sameIndexDoesNothing() {
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    QSignalSpy switched(&manager, &LanguageManager::languageSwitched);
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(switched.count(), 1);
    // The signal's argument is the new index.
    QCOMPARE(switched.at(0).at(0).toInt(), 0);

    // This title would be overwritten by any pass, so finding it unchanged below shows that no
    // pass ran.
    window.setWindowTitle(QStringLiteral("changed by hand"));
    writeFile("ENU.txt", "Tfrmmain.Caption=Dictionary 2\r\n");
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("changed by hand"));
    // The table still holds the old text, so the rewritten file was not read either.
    QCOMPARE(manager.translationTable().rawValue(QStringLiteral("Tfrmmain.Caption")), kEnglishCaption);
}

void TestLangSwitch::refreshReadsTheFilesAgain() {
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    QSignalSpy switched(&manager, &LanguageManager::languageSwitched);
    manager.setCurrentLanguageIndex(0);
    writeFile("ENU.txt", "Tfrmmain.Caption=Dictionary 2\r\n");
    manager.RefreshLanguage();
    // One signal from the direct switch and two from the refresh, which goes from 0 to 1 and back
    // to 0. Loading Russian in between makes English a language that has to be read again, so the
    // new title arrives.
    QCOMPARE(switched.count(), 3);
    QCOMPARE(switched.at(1).at(0).toInt(), 1);
    QCOMPARE(switched.at(2).at(0).toInt(), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Dictionary 2"));
    QCOMPARE(manager.CurrentLanguageIndex(), 0);
}

void TestLangSwitch::loadedLanguageIsNotReadAgain() {
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    manager.setCurrentLanguageIndex(0);
    writeFile("ENU.txt", "Tfrmmain.Caption=Dictionary 2\r\n");
    manager.setCurrentLanguageIndex(7); // a pass with the loaded table, no file
    manager.setCurrentLanguageIndex(0); // English is still the loaded language: no file either
    // Index 7 moved the current index but not the loaded one. Had the file been read again, the
    // title would be "Dictionary 2".
    QCOMPARE(manager.loadedLanguageIndex(), 0);
    QCOMPARE(window.windowTitle(), kEnglishCaption);
}

void TestLangSwitch::missingFileThenBack() {
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    QVERIFY(QFile::remove(dirFile("ENU.txt")));

    manager.setCurrentLanguageIndex(1);
    QCOMPARE(window.windowTitle(), kRussianCaption);
    QCOMPARE(window.font().family(), QStringLiteral("Arial"));

    manager.setCurrentLanguageIndex(0); // no file: texts stay, no message, the index moves anyway
    QCOMPARE(manager.CurrentLanguageIndex(), 0);
    // The loaded index moves even though nothing could be read; together with the empty table this
    // means "English, without texts".
    QCOMPARE(manager.loadedLanguageIndex(), 0);
    QVERIFY(manager.translationTable().isEmpty());
    QCOMPARE(window.windowTitle(), kRussianCaption);
    // The font from the Russian file stays the default, since a missing file supplies no
    // replacement.
    QVERIFY(manager.isDefaultFontSet());
    QCOMPARE(manager.defaultFont().face, QStringLiteral("Arial"));
    // Courier serves as a marker: another pass would apply the default font and replace it.
    window.setFont(QFont(QStringLiteral("Courier"), 20));
    manager.setCurrentLanguageIndex(0); // same index: the file is not tried again
    QCOMPARE(window.font().family(), QStringLiteral("Courier"));

    install("ENU.txt", "ENU.txt");
    // Putting the file back is not enough, because index 0 is already current and setting it again
    // does nothing.
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(window.windowTitle(), kRussianCaption);

    // The detour through Russian changes the loaded language, so the return to 0 reads the
    // restored file.
    manager.setCurrentLanguageIndex(1);
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(window.windowTitle(), kEnglishCaption);
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
}

void TestLangSwitch::noFileEverReadLeavesFontsAlone() {
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    QVERIFY(QFile::remove(dirFile("ENU.txt")));
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(manager.loadedLanguageIndex(), 0);
    // Unlike in missingFileThenBack(), no earlier language has set a default font, so the pass has
    // none to apply and the window keeps its design font without a character set property.
    QVERIFY(!manager.isDefaultFontSet());
    QCOMPARE(window.font().family(), QStringLiteral("MS Sans Serif"));
    QVERIFY(!window.property(kFontCharsetProperty).isValid());
    QCOMPARE(window.windowTitle(), kDesignCaption);
}

void TestLangSwitch::windowCreatedAfterTheSwitchKeepsDesignTexts() {
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    manager.setCurrentLanguageIndex(0);

    AboutWindow about;
    CardWindow card;
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе..."));
    QCOMPARE(card.windowTitle(), QStringLiteral("CardFrm"));
    // A window created between two passes gets neither texts nor font; it starts with the
    // application's font for its class.
    QCOMPARE(card.font(), QApplication::font(&card));

    manager.RefreshLanguage(); // the About window's creation
    QCOMPARE(manager.CurrentLanguageIndex(), 0);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(card.windowTitle(), QStringLiteral("Article"));
    QCOMPARE(card.font().family(), QStringLiteral("Tahoma"));

    card.setWindowTitle(QStringLiteral("китоб")); // the translate command's headword
    // Created after the English pass, so it still has its design title when the Russian pass runs.
    // The font reaches it although no caption does.
    CardWindow laterCard;
    manager.setCurrentLanguageIndex(1); // the Russian file has no card caption
    QCOMPARE(card.windowTitle(), QStringLiteral("китоб"));
    QCOMPARE(laterCard.windowTitle(), QStringLiteral("CardFrm"));
    QCOMPARE(laterCard.font().family(), QStringLiteral("Arial"));
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе (RUS)"));
}

void TestLangSwitch::paintingSuspendedAndOneRepaint() {
    LookupWindow window;
    window.resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets the paints caused by showing the window finish, so that the counters reset below
    // measure the language pass alone.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    window.updateRequests = window.paints = window.strayPaints = 0;

    LanguageManager manager(m_dir->path());
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(window.paints, 0); // nothing painted during the pass itself
    // One window with one Probe and one pass make exactly one write; its record was taken while
    // the window's painting was off.
    QCOMPARE(langtest::writes().size(), 1);
    QVERIFY(!langtest::writes().at(0).updatesEnabled);
    // Painting has to be on again as soon as the switch returns, for the window and for its
    // children, which were disabled along with it.
    QVERIFY(window.updatesEnabled());
    QVERIFY(window.follower->updatesEnabled());

    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // One repaint pass for the title, the font and every text; Qt may deliver it as several paint
    // events (the window under each see-through child), all within that one pass.
    QCOMPARE(window.updateRequests, 1);
    QVERIFY(window.paints >= 1);
    QCOMPARE(window.strayPaints, 0);
}

void TestLangSwitch::windowWithPaintingOffStaysOff() {
    LookupWindow window;
    // The pass turns painting off and on around its writes, so it has to restore the state it
    // found rather than simply enable updates.
    window.setUpdatesEnabled(false);
    LanguageManager manager(m_dir->path());
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(window.windowTitle(), kEnglishCaption);
    QVERIFY(!window.updatesEnabled());
}

void TestLangSwitch::defaultFontFromFile() {
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    manager.setCurrentLanguageIndex(0);

    QVERIFY(manager.isDefaultFontSet());
    QCOMPARE(manager.defaultFont().face, QStringLiteral("Tahoma"));
    QCOMPARE(manager.defaultFont().pointSize, 8);
    QCOMPARE(manager.defaultFont().charset, kRussianCharset);

    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window.font().pointSize(), 8);
    QVERIFY(window.font().bold()); // only face, size and character set reach the window
    QCOMPARE(widgetFontCharset(&window), kRussianCharset);
    QCOMPARE(window.follower->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(widgetFontCharset(window.follower), kRussianCharset);
    QCOMPARE(window.ownFont->font().family(), QStringLiteral("Palatino Linotype"));
    QCOMPARE(window.ownFont->font().pointSize(), 10);

    // The character set must not linger from the previous language: English gave kRussianCharset,
    // and this entry names none.
    manager.setCurrentLanguageIndex(1); // "Arial,9": character set from the system font's default
    QCOMPARE(window.font().family(), QStringLiteral("Arial"));
    QCOMPARE(window.font().pointSize(), 9);
    QCOMPARE(widgetFontCharset(&window), kDefaultCharset);
}

void TestLangSwitch::defaultFontWithoutFileEntryIsSystemFont() {
    // Takes the place of the English file that init() installed, so index 0 now reads a file
    // without a default font.
    install("NOFONT.txt", "ENU.txt");
    LookupWindow window;
    LanguageManager manager(m_dir->path());
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("No default font"));
    // A file that was read sets a default font even without an entry for one; a missing file does
    // not, as noFileEverReadLeavesFontsAlone() shows.
    QVERIFY(manager.isDefaultFontSet());
    const QFont system = QGuiApplication::font();
    QCOMPARE(manager.defaultFont().face, system.family());
    QCOMPARE(window.font().family(), system.family());
    // QFont::pointSize() is -1 for a font sized in pixels, so the expected size is taken through
    // FontSpec.
    QCOMPARE(window.font().pointSize(), FontSpec::fromQFont(system).pointSize);
}

void TestLangSwitch::dataModulesTranslatedOnce() {
    DataModule module;
    auto gone = std::make_unique<DataModule>();
    LanguageManager manager(m_dir->path());
    manager.addDataModule(&module);
    // Registering a module a second time must be harmless.
    manager.addDataModule(&module);
    manager.addDataModule(gone.get());
    // Destroyed after registration and before the first pass: the manager must drop or skip it,
    // not write through a dangling pointer.
    gone.reset();

    manager.setCurrentLanguageIndex(0);
    QCOMPARE(module.tbSetups->displayLabel(), QStringLiteral("Language"));
    manager.setCurrentLanguageIndex(1);
    QCOMPARE(module.tbSetups->displayLabel(), QStringLiteral("Язык"));
}

void TestLangSwitch::windowSourceSetsTheOrder() {
    LookupWindow window;
    AboutWindow about;
    CardWindow notListed;
    LanguageManager manager(m_dir->path());
    // Replaces the manager's own search for windows. The list is in reverse order of creation, so
    // the order of the writes can come just from the list.
    manager.setWindowSource([&] { return QList<QWidget *>{&about, &window}; });
    manager.setCurrentLanguageIndex(0);

    QCOMPARE(langtest::writes().size(), 2);
    QCOMPARE(langtest::writes().at(0).window, QStringLiteral("langtest::AboutWindow"));
    QCOMPARE(langtest::writes().at(1).window, QStringLiteral("langtest::LookupWindow"));
    // This window exists and has a key, yet it stays untouched because the source does not name
    // it.
    QCOMPARE(notListed.windowTitle(), QStringLiteral("CardFrm"));
}

void TestLangSwitch::windowWithoutKeyIsReportedOthersGoOn() {
    QWidget stray; // declares no key: a file entry under its class name must not reach it
    stray.setWindowTitle(QStringLiteral("stray design"));
    LookupWindow window;
    writeFile("ENU.txt", "Tfrmmain.Caption=Dictionary\r\nQWidget.Caption=by class name\r\n");
    LanguageManager manager(m_dir->path());
    // The window without a key comes first, so the title of the second one proves that the pass
    // went on after the warning.
    manager.setWindowSource([&] { return QList<QWidget *>{&stray, &window}; });
    // Has to be announced before the switch. Qt Test also fails the test if the expected warning
    // does not appear.
    QTest::ignoreMessage(
        QtWarningMsg,
        "language files: class QWidget declares no LanguageKey, so its texts are not translated");
    manager.setCurrentLanguageIndex(0);
    QCOMPARE(stray.windowTitle(), QStringLiteral("stray design"));
    QCOMPARE(window.windowTitle(), kEnglishCaption);
}

void TestLangSwitch::defaultWindowsAreRealWindows() {
    LookupWindow window;
    QMenu popup; // a top-level popup is no window of the program
    AboutWindow about;
    LanguageManager manager(m_dir->path());
    const QList<QWidget *> first = manager.windows();
    QCOMPARE(first.size(), 2);
    // The order of these two is left open; the second call below merely has to repeat it.
    QVERIFY(first.contains(&window));
    QVERIFY(first.contains(&about));

    CardWindow card; // met later: listed after the ones met before
    const QList<QWidget *> second = manager.windows();
    QCOMPARE(second.size(), 3);
    QCOMPARE(second.mid(0, 2), first);
    QCOMPARE(second.at(2), &card);
}

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestLangSwitch)
#include "test_langswitch.moc"
