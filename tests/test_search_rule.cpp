// The search box's rule (the text as typed, then in lower case, then with letters folded unless the
// installation turns that off) as the window's search box and the command-line lookup apply it: one table of
// cases, typed into the real search box of a started program and given to `sorbek-tool lookup`, must land
// on the same headword in both.
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/main/searchedit.h"

#include <QComboBox>
#include <QProcess>
#include <QTest>

namespace {
// Tajik headwords (direction tj-ru) and Russian ones (ru-tj); in byte order "Душанбе" comes first.
const Entries kTjRu = {{"китоб", "книга"},   {"китобхона", "библиотека"},
                       {"корхона", "завод"}, {"Душанбе", "город"},
                       {"об", "вода"},       {"ҷавоб", "ответ"},
                       {"хӯрдан", "есть"},   {"қалам", "карандаш"},
                       {"қулла", "вершина"}, {"қӯл", "рука"}};
const Entries kRuTj = {
    {"вода", "об"}, {"дом", "хона"}, {"книга", "китоб"}, {"Москва", "Маскав"}, {"ёлка", "арча"}};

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
QString toolLandsOn(const StoreFixture &fx, const QString &direction, const QString &typed, bool fold) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SORBEK_STORE"));
    env.remove(QStringLiteral("SORBEK_KEY_FILE"));
    p.setProcessEnvironment(env);
    QStringList args{"lookup",      "--store", fx.dbfPath(), "--key-file", fx.keyFile(),
                     "--direction", direction, "--prefix",   "--limit",    "1"};
    if (!fold)
        args << "--no-fold";
    p.start(QStringLiteral(SORBEK_TOOL), args + QStringList{"--", typed});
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
    QTest::addColumn<bool>("fold"); // as [SEARCH] FOLD and lookup's --no-fold set it; on unless said
    QTest::newRow("prefix, case-exact") << "tj-ru"
                                        << "кит"
                                        << "китоб" << true;
    QTest::newRow("capital found as typed") << "tj-ru"
                                            << "Душ"
                                            << "Душанбе" << true;
    QTest::newRow("capitals: lower-case retry") << "tj-ru"
                                                << "КОРХ"
                                                << "корхона" << true;
    QTest::newRow("capitalised Russian word: lower-case retry") << "ru-tj"
                                                                << "Книг"
                                                                << "книга" << true;
    QTest::newRow("FOLD=0: lower case does not find a capital") << "ru-tj"
                                                                << "моск" << kNothing << false;
    QTest::newRow("no match") << "tj-ru"
                              << "китz" << kNothing << true;
    QTest::newRow("empty text: the first headword") << "tj-ru"
                                                    << ""
                                                    << "Душанбе" << true;
    QTest::newRow("a word only in the other direction") << "tj-ru"
                                                        << "вода" << kNothing << true;
    QTest::newRow("the same word in its own direction") << "ru-tj"
                                                        << "вода"
                                                        << "вода" << true;
    // Letter folding, the third step.
    QTest::newRow("folding: ҷ typed as ч") << "tj-ru"
                                           << "чавоб"
                                           << "ҷавоб" << true;
    QTest::newRow("folding: ӯ typed as у") << "tj-ru"
                                           << "хурдан"
                                           << "хӯрдан" << true;
    QTest::newRow("folding: қ typed as к, a prefix") << "tj-ru"
                                                     << "кал"
                                                     << "қалам" << true;
    QTest::newRow("folding: capitals") << "tj-ru"
                                       << "ЧАВ"
                                       << "ҷавоб" << true;
    QTest::newRow("folding: ё in a Russian headword") << "ru-tj"
                                                      << "ел"
                                                      << "ёлка" << true;
    QTest::newRow("folding: a capital headword found in lower case") << "ru-tj"
                                                                     << "моск"
                                                                     << "Москва" << true;
    QTest::newRow("folding: the smallest folded form, not the first in the list") << "tj-ru"
                                                                                  << "ку"
                                                                                  << "қӯл" << true;
    QTest::newRow("folding finds nothing") << "tj-ru"
                                           << "чавz" << kNothing << true;
    QTest::newRow("FOLD=0: no third step") << "tj-ru"
                                           << "чавоб" << kNothing << false;
    QTest::newRow("FOLD=0: the text as typed still found") << "tj-ru"
                                                           << "ҷав"
                                                           << "ҷавоб" << false;
}

void TestSearchRule::windowAndLookupAgree() {
    QFETCH(QString, direction);
    QFETCH(QString, typed);
    QFETCH(QString, headword);
    QFETCH(bool, fold);
    AppFixture app(kTjRu, kRuTj, std::nullopt, {}, {},
                   fold ? QByteArray() : QByteArray("[SEARCH]\nFOLD=0\n"));
    QVERIFY(app.started());
    app.showAndActivate();
    QCOMPARE(windowLandsOn(app, direction, typed), headword);
    QCOMPARE(toolLandsOn(app.store(), direction, typed, fold), headword);
}

QTEST_MAIN(TestSearchRule)
#include "test_search_rule.moc"
