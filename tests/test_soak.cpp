// A long session in one process: many keystroke searches, translations and language switches. Memory stays
// bounded and no window or card piles up (cards are reused). SORBEK_SOAK_SCALE scales the counts (the
// sanitizer run uses a fraction).
#include "lang/languagemanager.h"
#include "tests/support/appfixture.h"
#include "tests/support/typing.h"
#include "ui/card/cardform.h"
#include "ui/main/searchedit.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <malloc.h>

namespace {
qint64 residentKb() {
    // Freed heap the allocator merely keeps is not growth; give it back first.
    ::malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int scaled(int count) {
    const double scale = qEnvironmentVariableIsSet("SORBEK_SOAK_SCALE")
                             ? qEnvironmentVariable("SORBEK_SOAK_SCALE").toDouble()
                             : 1.0;
    return qMax(10, int(count * scale));
}

Entries dictionary() {
    Entries e;
    const QStringList stems = {"китоб", "дӯст", "ҷавоб", "қалам", "ғизо", "ҳаво", "кор", "хона"};
    for (int i = 0; i < 4000; ++i)
        e.append(
            {(stems[i % stems.size()] + QString::number(i)).toUtf8(), QByteArray("маънои ").repeated(30)});
    return e;
}

// Lets queued activation and focus changes arrive, as they would between two user actions.
void settle(const std::function<bool()> &done) {
    for (int i = 0; i < 200 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void longSession();
};

void TestSoak::longSession() {
    AppFixture app(dictionary(), {{"вода", "об"}}, 1, {},
                   {SORBEK_SHIPPED "/ENU.txt", SORBEK_SHIPPED "/RUS.txt"});
    QVERIFY(app.started());
    app.showAndActivate();
    Tfrmmain &w = app.window();
    const QStringList words = {"китоб1", "дӯст9", "ҷавоб", "қалам3", "ғиз", "ҳаво7", "корz", "хона15"};

    auto keystrokes = [&](int count) {
        w.TEdit->setFocus();
        for (int i = 0; i < count;) {
            const QString &word = words[(i / 16) % words.size()];
            w.TEdit->clear();
            for (QChar ch : word) {
                typeText(w.TEdit, QString(ch));
                ++i;
            }
            QCoreApplication::processEvents();
        }
    };
    auto translations = [&](int count) {
        for (int i = 0; i < count; ++i) {
            w.TEdit->setText(words[i % 5]);
            QVERIFY(w.LastLocateFound);
            w.acTransExecute();
            TCardFrm *card = w.cards().back();
            settle([&] { return QApplication::activeWindow() == card; });
            w.focusSearchBox();
            settle([&] { return QApplication::activeWindow() == &w; });
        }
    };
    auto switches = [&](int count) {
        for (int i = 0; i < count; ++i)
            (i % 2 ? w.dxBarButton3 : w.dxBarButton4)->trigger();
    };

    // Warm up every path once, so caches and the first allocations are counted in the baseline.
    keystrokes(scaled(2000));
    translations(scaled(200));
    switches(scaled(20));
    QCoreApplication::processEvents();
    const qint64 baseline = residentKb();
    const int topLevels = QApplication::topLevelWidgets().size();

    keystrokes(scaled(100000));
    qInfo("after the keystrokes: %lld kB", residentKb());
    translations(scaled(10000));
    qInfo("after the translations: %lld kB", residentKb());
    switches(scaled(1000));
    QCoreApplication::processEvents();

    const qint64 after = residentKb();
    qInfo("resident memory: %lld kB after warm-up, %lld kB at the end", baseline, after);
    QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
    QCOMPARE(w.cards().size(), size_t(1));
    QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in quarantine, so resident memory says nothing there; its leak
    // check at exit takes the place of this one.
    Q_UNUSED(baseline);
    Q_UNUSED(after);
#else
    QVERIFY2(after <= baseline * 105 / 100,
             qPrintable(QStringLiteral("%1 kB grew to %2 kB").arg(baseline).arg(after)));
#endif
}

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
