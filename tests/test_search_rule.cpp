// The search box's rule (the text as typed, then in lower case) as the window's search box and the
// command-line lookup apply it: one table of cases, typed into the real search box of a started program and
// given to `sorbek-tool lookup`, must land on the same headword in both.
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/main/searchedit.h"

#include <QComboBox>
#include <QProcess>
#include <QTest>

namespace {
// Tajik headwords (direction tj-ru) and Russian ones (ru-tj); in byte order "Душанбе" comes first.
const Entries kTjRu = {{"китоб", "книга"},
                       {"китобхона", "библиотека"},
                       {"корхона", "завод"},
                       {"Душанбе", "город"},
                       {"об", "вода"}};
const Entries kRuTj = {{"вода", "об"}, {"дом", "хона"}, {"книга", "китоб"}, {"Москва", "Маскав"}};

const QString kNothing = QStringLiteral("<nothing>");

// What the window's search box lands on for the typed text in the given direction, or kNothing.
QString windowLandsOn(AppFixture &app, const QString &direction, const QString &typed) {
    Tfrmmain &window = app.window();
    // Entry 0 of the combo is Russian-to-Tajik, entry 1 Tajik-to-Russian.
    window.dxNaprPerev->setCurrentIndex(direction == QLatin1String("ru-tj") ? 0 : 1);
    window.dxNaprPerevChange();
    window.TEdit->setFocus();
    if (typed.isEmpty()) {
        // An emptied box: a letter typed and taken back.
        typeText(window.TEdit, QStringLiteral("ж"));
        QTest::keyClick(window.TEdit, Qt::Key_Backspace);
    } else {
        typeText(window.TEdit, typed);
    }
    if (window.TEdit->text() != typed)
        return QStringLiteral("<the box shows %1>").arg(window.TEdit->text());
    if (!window.LastLocateFound)
        return kNothing;
    return app.dm().srWd->dataset()->fieldByName(QStringLiteral("text"))->asText().value_or("<null>");
}

// What `sorbek-tool lookup` lands on: the first headword that the same search finds, or kNothing.
QString toolLandsOn(const StoreFixture &fx, const QString &direction, const QString &typed) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SORBEK_STORE"));
    env.remove(QStringLiteral("SORBEK_KEY_FILE"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORBEK_TOOL), {"lookup", "--store", fx.dbfPath(), "--key-file", fx.keyFile(),
                                          "--direction", direction, "--prefix", "--limit", "1", "--", typed});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("<the tool did not finish>");
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() == 1 && out.isEmpty())
        return kNothing;
    if (p.exitCode() != 0)
        return QStringLiteral("<exit %1: %2>")
            .arg(p.exitCode())
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return out.section(QLatin1Char('\n'), 0, 0);
}
} // namespace

class TestSearchRule : public QObject {
    Q_OBJECT
private slots:
    void windowAndLookupAgree_data();
    void windowAndLookupAgree();
};

void TestSearchRule::windowAndLookupAgree_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("headword");
    QTest::newRow("prefix, case-exact") << "tj-ru"
                                        << "кит"
                                        << "китоб";
    QTest::newRow("capital found as typed") << "tj-ru"
                                            << "Душ"
                                            << "Душанбе";
    QTest::newRow("capitals: lower-case retry") << "tj-ru"
                                                << "КОРХ"
                                                << "корхона";
    QTest::newRow("capitalised Russian word: lower-case retry") << "ru-tj"
                                                                << "Книг"
                                                                << "книга";
    QTest::newRow("lower case does not find a capital") << "ru-tj"
                                                        << "моск" << kNothing;
    QTest::newRow("no match") << "tj-ru"
                              << "китz" << kNothing;
    QTest::newRow("empty text: the first headword") << "tj-ru"
                                                    << ""
                                                    << "Душанбе";
    QTest::newRow("a word only in the other direction") << "tj-ru"
                                                        << "вода" << kNothing;
    QTest::newRow("the same word in its own direction") << "ru-tj"
                                                        << "вода"
                                                        << "вода";
}

void TestSearchRule::windowAndLookupAgree() {
    QFETCH(QString, direction);
    QFETCH(QString, typed);
    QFETCH(QString, headword);
    AppFixture app(kTjRu, kRuTj);
    QVERIFY(app.started());
    app.showAndActivate();
    QCOMPARE(windowLandsOn(app, direction, typed), headword);
    QCOMPARE(toolLandsOn(app.store(), direction, typed), headword);
}

QTEST_MAIN(TestSearchRule)
#include "test_search_rule.moc"
