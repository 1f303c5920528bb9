// A per-user installation's first start: the program makes the user's store from the installed sample sources
// (with a fresh key, in owner-only folders), reuses it on later starts, saves the language choice in it, and
// when the store cannot be made says why and leaves nothing behind, so that the next start tries again.
// The installation is laid out in a temporary folder as the install rules lay it out: the program's folder
// lib/sorbek/ and the samples where the program looks for them.
#include "app/program.h"
#include "app/userstore.h"
#include "lang/languagemanager.h"
#include "settings/settings.h"
#include "store/file/keyfile.h"
#include "store/file/sqlite.h"
#include "tests/support/fileidentity.h"
#include "tests/support/storefixture.h"
#include "ui/common/messages.h"
#include "ui/main/frmmain.h"
#include "ui/main/wordgrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const Entries kTjRu = {{"китоб", "книга"}, {"об", "вода"}, {"салом", "привет"}};
const Entries kRuTj = {{"вода", "об"}, {"книга", "китоб"}};

// Everything under a folder, hidden files included, as relative paths.
QStringList contentsOf(const QString &dir) {
    QStringList found;
    const QDir base(dir);
    QStringList pending{dir};
    while (!pending.isEmpty()) {
        const QDir at(pending.takeFirst());
        for (const QFileInfo &entry :
             at.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            found << base.relativeFilePath(entry.filePath());
            if (entry.isDir() && !entry.isSymLink())
                pending << entry.filePath();
        }
    }
    found.sort();
    return found;
}

} // namespace

class TestUserStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartMakesTheStoreAndLaterStartsReuseIt();
    void leftoversOfAnInterruptedStartAreCleared();
    void failureLeavesNothingAndTheNextStartTriesAgain_data();
    void failureLeavesNothingAndTheNextStartTriesAgain();
    void progressDialogWhenItTakesAMoment();
    void portableInstallationMakesNoUserStore();

private:
    // Starts the program from the installation's folder; false when start-up ended.
    bool start();
    QString programDir() const { return m_root->filePath("lib/sorbek") + '/'; }
    QString samplesDir() const { return AppSettings::load(programDir()).sampleSourcesDirectory(); }
    QString dataHome() const { return m_root->filePath("home/data"); }
    QString configHome() const { return m_root->filePath("home/config"); }
    QString userDir() const { return dataHome() + "/sorbek"; }
    QString storePath() const { return userDir() + "/DBase/sorbek.ADD"; }
    QString keyFile() const { return userDir() + "/sorbek.key"; }
    QVariant storedLang() const;

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Program> m_program;
    QStringList m_messages;
    QByteArray m_oldConfig, m_oldData;
};

void TestUserStore::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(programDir()) && QDir().mkpath(dataHome()) && QDir().mkpath(configHome()));
    for (const char *file : {"ENU.txt", "RUS.txt"})
        QVERIFY(QFile::copy(QStringLiteral(SORBEK_SHIPPED "/") + file, programDir() + file));
    QVERIFY(QDir().mkpath(samplesDir()));
    StoreFixture::writeTsv(samplesDir() + "tj-ru.tsv", kTjRu);
    StoreFixture::writeTsv(samplesDir() + "ru-tj.tsv", kRuTj);
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    m_messages.clear();
    messages::setInterceptor([this](messages::Kind, const QString &text) { m_messages << text; });
}

void TestUserStore::cleanup() {
    m_program.reset();
    messages::setInterceptor({});
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
    if (m_root) {
        // Folders a row made unreadable must be removable again.
        ::chmod(QFile::encodeName(samplesDir()).constData(), 0700);
        ::chmod(QFile::encodeName(dataHome()).constData(), 0700);
    }
    m_root.reset();
}

bool TestUserStore::start() {
    m_program.reset();
    m_program = std::make_unique<Program>(AppSettings::load(programDir()));
    return m_program->start();
}

QVariant TestUserStore::storedLang() const {
    const std::optional<QByteArray> password = store::readKeyFile(keyFile());
    if (!password)
        return QStringLiteral("no key");
    store::SqlDatabase db = store::SqlDatabase::open(storePath(), store::SqlDatabase::Mode::ReadOnly);
    store::unlockStore(db, *password);
    store::SqlStatement q = db.prepare("SELECT Lang FROM Setups ORDER BY rowid");
    QVariantList values;
    while (q.step())
        values << (q.isNull(0) ? QVariant() : QVariant(q.int64(0)));
    return values.size() == 1 ? values.first() : QVariant(values);
}

void TestUserStore::firstStartMakesTheStoreAndLaterStartsReuseIt() {
    QVERIFY(!QFile::exists(storePath()));
    QVERIFY2(start(), qPrintable(m_messages.join('\n')));
    QCOMPARE(m_messages, QStringList());
    // The user's own, private from the first byte.
    QVERIFY(QFile::exists(storePath()));
    QCOMPARE(modeOf(userDir()), mode_t(0700));
    QCOMPARE(modeOf(userDir() + "/DBase"), mode_t(0700));
    QCOMPARE(modeOf(storePath()), mode_t(0600));
    QCOMPARE(modeOf(keyFile()), mode_t(0600));
    QCOMPARE(contentsOf(userDir()), QStringList({"DBase", "DBase/sorbek.ADD", "sorbek.key"}));
    // Nothing is written beside the program or into the user's settings folder.
    QCOMPARE(contentsOf(programDir()), QStringList({"ENU.txt", "RUS.txt"}));
    QCOMPARE(contentsOf(configHome()), QStringList());
    // Started normally on the samples: the word list holds the Tajik–Russian entries.
    Tfrmmain &window = m_program->mainWindow();
    QCOMPARE(window.TntDBGrid1->model()->rowCount(), int(kTjRu.size()));
    QCOMPARE(storedLang(), QVariant(qint64(1)));

    // A second start uses that store: not made again.
    const Identity made = identityOf(storePath());
    const QByteArray key = store::readKeyFile(keyFile()).value_or("none");
    QVERIFY(start());
    QCOMPARE(identityOf(storePath()), made);
    QCOMPARE(store::readKeyFile(keyFile()).value_or("none"), key);

    // The language choice goes to the user's store and comes back with the next start.
    m_program->mainWindow().dxBarButton4->trigger(); // English
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(storedLang(), QVariant(qint64(0)));
    QVERIFY(start());
    QCOMPARE(m_program->mainWindow().CnLangManager1->CurrentLanguageIndex(), 0);
}

void TestUserStore::leftoversOfAnInterruptedStartAreCleared() {
    // A start killed while making the store leaves its folders and temporary store (named after its
    // process, now gone) and perhaps the fresh key file written just before the rename.
    pid_t gone = 4194303; // above the default pid_max, so never a live process
    QVERIFY(::kill(gone, 0) != 0);
    QVERIFY(QDir().mkpath(userDir() + "/DBase"));
    const QString leftover = userDir() + QStringLiteral("/DBase/.sorbek.ADD.build-%1").arg(gone);
    QFile half(leftover);
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write("half a store");
    half.close();
    QVERIFY(store::writeKeyFile(keyFile(), store::generatePassword()));

    QVERIFY2(start(), qPrintable(m_messages.join('\n')));
    QVERIFY(!QFile::exists(leftover));
    QCOMPARE(contentsOf(userDir()), QStringList({"DBase", "DBase/sorbek.ADD", "sorbek.key"}));
    QCOMPARE(m_program->mainWindow().TntDBGrid1->model()->rowCount(), int(kTjRu.size()));
}

void TestUserStore::failureLeavesNothingAndTheNextStartTriesAgain_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named"); // what the message must name
    QTest::addColumn<bool>("needsPermissions");
    QTest::newRow("samples missing") << "missing"
                                     << "tj-ru.tsv" << false;
    QTest::newRow("a bad line in a sample") << "bad line"
                                            << "ru-tj.tsv:3: no TAB" << false;
    QTest::newRow("data folder is a file") << "data is a file"
                                           << "Not a directory" << false;
    QTest::newRow("samples unreadable") << "unreadable"
                                        << "Permission denied" << true;
    QTest::newRow("data folder read-only") << "read-only"
                                           << "Permission denied" << true;
}

void TestUserStore::failureLeavesNothingAndTheNextStartTriesAgain() {
    QFETCH(QString, fault);
    QFETCH(QString, named);
    QFETCH(bool, needsPermissions);
    if (needsPermissions && ::geteuid() == 0)
        QSKIP("root reads and writes whatever the permissions say, so this fault cannot be made");
    const QStringList dataBefore = contentsOf(dataHome());
    if (fault == "missing") {
        QVERIFY(QFile::remove(samplesDir() + "tj-ru.tsv"));
    } else if (fault == "bad line") {
        QFile sample(samplesDir() + "ru-tj.tsv");
        QVERIFY(sample.open(QIODevice::Append));
        sample.write("no tab on this line\n");
    } else if (fault == "data is a file") {
        QVERIFY(QDir(dataHome()).removeRecursively());
        QFile file(dataHome());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (fault == "unreadable") {
        QVERIFY(::chmod(QFile::encodeName(samplesDir() + "tj-ru.tsv").constData(), 0) == 0);
    } else if (fault == "read-only") {
        QVERIFY(::chmod(QFile::encodeName(dataHome()).constData(), 0500) == 0);
    }

    QVERIFY(!start());
    QCOMPARE(m_messages.size(), 1);
    const QString message = m_messages.takeFirst();
    QVERIFY2(message.startsWith("Не удалось создать словарь в " + QDir::toNativeSeparators(userDir())),
             qPrintable(message));
    QVERIFY2(message.contains(named), qPrintable(message));
    // Nothing half-made: no folder, key or temporary store of the attempt.
    if (fault == "data is a file")
        QVERIFY(QFileInfo(dataHome()).isFile());
    else
        QCOMPARE(contentsOf(dataHome()), dataBefore);

    // Mended, the next start makes the store.
    QFile::remove(samplesDir() + "tj-ru.tsv");
    QFile::remove(samplesDir() + "ru-tj.tsv");
    StoreFixture::writeTsv(samplesDir() + "tj-ru.tsv", kTjRu);
    StoreFixture::writeTsv(samplesDir() + "ru-tj.tsv", kRuTj);
    ::chmod(QFile::encodeName(dataHome()).constData(), 0700);
    if (QFileInfo(dataHome()).isFile())
        QVERIFY(QFile::remove(dataHome()));
    QVERIFY2(start(), qPrintable(m_messages.join('\n')));
    QVERIFY(QFile::exists(storePath()));
    QCOMPARE(m_program->mainWindow().TntDBGrid1->model()->rowCount(), int(kTjRu.size()));
}

void TestUserStore::progressDialogWhenItTakesAMoment() {
    // Enough entries that the build outlasts the dialog's first look.
    Entries many;
    for (int i = 0; i < 60000; ++i)
        many.append({"калима" + QByteArray::number(i), "слово " + QByteArray::number(i)});
    StoreFixture::writeTsv(samplesDir() + "tj-ru.tsv", many);
    const std::optional<userstore::Plan> plan = userstore::planFor(AppSettings::load(programDir()));
    QVERIFY(plan);
    QList<int> values;
    bool sawDialog = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible()) {
                sawDialog = true;
                QCOMPARE(dialog->maximum(), 100);
                if (values.isEmpty() || values.last() != dialog->value())
                    values << dialog->value();
            }
        }
    });
    watch.start();
    const QString reason = userstore::makeWithProgress(*plan, nullptr, 0);
    watch.stop();
    QCOMPARE(reason, QString());
    QVERIFY(QFile::exists(storePath()));
    QVERIFY(sawDialog);
    for (int i = 1; i < values.size(); ++i)
        QVERIFY2(values[i] >= values[i - 1], "the bar never goes back");
    QVERIFY(values.last() <= 100);
}

void TestUserStore::portableInstallationMakesNoUserStore() {
    // A settings file beside the program: everything is taken from there, as before; a missing store is
    // reported, not made.
    QFile ini(programDir() + "dezodadi.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();
    QVERIFY(!userstore::planFor(AppSettings::load(programDir())));
    QVERIFY(!start());
    QCOMPARE(m_messages, QStringList({"БД не найдена в сервере: " + programDir() + "DBase/sorbek.ADD"}));
    QCOMPARE(contentsOf(dataHome()), QStringList());
}

QTEST_MAIN(TestUserStore)
#include "test_userstore.moc"
