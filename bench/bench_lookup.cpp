// sorbek-bench-lookup: times what a user waits for in the lookup window, in one process on the offscreen
// platform with the real data module and main window over a store the scripts built:
//   keystroke — a key into the search box: the change handler, the location in the word list, the list's
//   current
//               row and visible window updated, then the posted events (repaint) processed;
//   translate — Enter in the search box until the article card is shown, filled and repainted;
//   folded    — keystrokes whose text only the third step (letter folding) finds, or that find nothing after
//               all three steps: Tajik words typed with the plain letters of a Russian keyboard;
//   suggest   — Enter on a misspelt word until the message box with its suggestions is up, and the
//               suggestions alone.
// Prints median, p99 and max of each, with the share of a keystroke spent before and after the event queue.
//
// usage: sorbek-bench-lookup DATADIR [WORDS] [TRANSLATIONS]
//   DATADIR holds DBase/sorbek.ADD, sorbek.key and the sources tj-ru.tsv / ru-tj.tsv, as bench/lookup.sh
//   prepares it.
//   WORDS words are typed and deleted letter by letter (default 250, about 4800 keystrokes); TRANSLATIONS
//   words are translated (default 300).
#include "app/program.h"
#include "store/core/letterfold.h"
#include "store/datamodule/dmain.h"
#include "store/datamodule/wordlistquery.h"
#include "ui/card/cardform.h"
#include "ui/common/messages.h"
#include "ui/main/frmmain.h"
#include "ui/main/searchedit.h"
#include "ui/main/wordgrid.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
    std::vector<double> samples;

    void add(double ms) { samples.push_back(ms); }
    double quantile(double q) const {
        if (samples.empty())
            return 0;
        std::vector<double> s = samples;
        std::sort(s.begin(), s.end());
        // Nearest rank: the smallest sample with at least q of all samples at or below it.
        const auto rank = std::size_t(std::max(1.0, std::ceil(q * double(s.size()))));
        return s[std::min(rank, s.size()) - 1];
    }
    double mean() const {
        double sum = 0;
        for (double v : samples)
            sum += v;
        return samples.empty() ? 0 : sum / double(samples.size());
    }
    void print(const char *name) const {
        std::printf("%-22s n=%-6zu median %7.3f ms   p99 %7.3f ms   max %7.3f ms   mean %7.3f ms\n", name,
                    samples.size(), quantile(0.5), quantile(0.99), quantile(1.0), mean());
    }
};

// The headwords of a builder source, in file order.
std::vector<QString> readHeadwords(const QString &path) {
    std::vector<QString> words;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sorbek-bench-lookup: cannot read %s\n", qPrintable(path));
        return words;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            words.push_back(QString::fromUtf8(line.left(tab)));
    }
    return words;
}

// One key as a user types it: press and release, delivered as the window system would.
void pressKey(QWidget *target, QChar ch) {
    const auto key = Qt::Key(ch.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Press, target, key, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, key, QString(ch), Qt::NoModifier);
}

void pressSpecial(QWidget *target, Qt::Key key) {
    QTest::keyClick(target, key);
}

QString currentListText(Tfrmmain &window) {
    return window.TntDBGrid1->model()->data(window.TntDBGrid1->currentIndex()).toString();
}

// The offscreen platform warns on every raise() and size hint; printing that inside a timed step would time
// the terminal. Everything else still goes out.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (type == QtFatalMsg)
        std::abort();
}

int fail(const char *what) {
    std::fprintf(stderr, "sorbek-bench-lookup: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietPlatformNotes);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 4)
        return fail("usage: sorbek-bench-lookup DATADIR [WORDS] [TRANSLATIONS]");
    const QString dataDir = args[1] + QLatin1Char('/');
    const int wordCount = args.size() > 2 ? args[2].toInt() : 250;
    const int translateCount = args.size() > 3 ? args[3].toInt() : 300;

    QStringList boxes;
    QString lastInformative;
    messages::setDetailedInterceptor([&](messages::Kind, const QString &text, const QString &informative) {
        boxes << text;
        lastInformative = informative;
    });
    TCardFrm::setMessageBoxHook([&](QWidget *, const QString &text) { boxes << text; });

    // No settings file in DATADIR: the defaults name DATADIR/DBase/ and DATADIR/sorbek.key.
    // Language files, when wanted, are copied there by the script as they sit beside the program.
    const auto startOpen = Clock::now();
    Program program(AppSettings::load(dataDir));
    if (!program.start())
        return fail(
            qPrintable(QStringLiteral("the store did not open: ") + boxes.join(QStringLiteral(" | "))));
    const double openMs = msSince(startOpen);
    Tfrmmain &window = program.mainWindow();
    TDMain &dm = program.dataModule();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowActive(&window))
        return fail("the main window was not shown");
    window.focusSearchBox();
    QCoreApplication::processEvents();

    auto *list = qobject_cast<store::WordListQuery *>(dm.srWd->dataset());
    if (!list)
        return fail("the word list is not bound");
    const bool tajikList = list == dm.Tbtxt;
    const std::vector<QString> all =
        readHeadwords(dataDir + (tajikList ? QStringLiteral("tj-ru.tsv") : QStringLiteral("ru-tj.tsv")));
    if (all.empty())
        return fail("no headwords in the source");

    std::mt19937_64 rng(20240611);
    auto pick = [&] { return all[std::size_t(rng() % all.size())]; };
    const QString typoLetters = tajikList ? QStringLiteral("ӯҷқӣҳғщыъ") : QStringLiteral("щыъэюжфц");

    std::printf("store: %lld rows in the word list (%s), program objects created and started in %.1f ms, "
                "%d rows visible\n",
                qlonglong(list->rowCount()), tajikList ? "Tajik–Russian" : "Russian–Tajik", openMs,
                window.TntDBGrid1->visibleRowCount());

    // --- keystrokes: type a word letter by letter, then delete it letter by letter ---
    Stats keystroke, typing, deleting, handler, queue;
    int wrongPlace = 0;
    SearchEdit *box = window.TEdit;
    for (int w = 0; w < wordCount; ++w) {
        QString word = pick();
        // One word in ten is mistyped at its end, so the search also misses (and retries in lower case).
        const bool typo = w % 10 == 9 && word.size() > 3;
        if (typo)
            word = word.left(word.size() - 2) + typoLetters[int(rng() % typoLetters.size())] +
                   typoLetters[int(rng() % typoLetters.size())];
        for (int i = 0; i <= 2 * int(word.size()) - 1; ++i) {
            const bool typingNow = i < word.size();
            const auto t0 = Clock::now();
            if (typingNow)
                pressKey(box, word[i]);
            else
                pressSpecial(box, Qt::Key_Backspace);
            const double sent = msSince(t0);
            QCoreApplication::processEvents();
            const double total = msSince(t0);
            keystroke.add(total);
            (typingNow ? typing : deleting).add(total);
            handler.add(sent);
            queue.add(total - sent);
            if (typingNow && i == word.size() - 1 && !typo) {
                // The whole word typed: the list must stand on it with the match placed in the window.
                const qint64 row = list->currentRow();
                const qint64 top =
                    WordGrid::windowTop(row, list->rowCount(), window.TntDBGrid1->visibleRowCount());
                if (box->text() != word || !window.LastLocateFound || currentListText(window) != word ||
                    window.TntDBGrid1->topRow() != top)
                    ++wrongPlace;
            }
        }
        if (!box->text().isEmpty())
            return fail("the search box did not empty after the deletions");
    }
    if (wrongPlace)
        std::printf(
            "WARNING: after %d of %d whole words the list was not on the word or not placed as expected\n",
            wrongPlace, wordCount);

    // --- translate: Enter in the search box until the card shows the article ---
    Stats translate;
    double firstCard = -1;
    int wrongCard = 0;
    for (int t = 0; t < translateCount; ++t) {
        const QString word = pick();
        box->setText(word); // untimed: the search runs as for a paste
        QCoreApplication::processEvents();
        const auto t0 = Clock::now();
        pressSpecial(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        const double ms = msSince(t0);
        if (t == 0)
            firstCard = ms; // creates the card window; reported apart
        else
            translate.add(ms);
        const std::vector<TCardFrm *> cards = window.cards();
        if (std::none_of(cards.begin(), cards.end(), [&](TCardFrm *card) {
                return card->isVisible() && card->document()->toPlainText().startsWith(word);
            }))
            ++wrongCard;
        // Back to the search box, as a key typed in the card does; the next Enter reuses the card.
        window.focusSearchBox();
        QCoreApplication::processEvents();
    }
    if (wrongCard)
        std::printf("WARNING: %d of %d cards did not show the word's article\n", wrongCard, translateCount);

    // --- keystrokes that need the third step: headwords with the letters a Russian keyboard lacks, typed
    // with the plain ones ---
    const auto fold = [](const QString &text) {
        const std::u16string folded = store::foldLetters(
            std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
        return QString(reinterpret_cast<const QChar *>(folded.data()), qsizetype(folded.size()));
    };
    std::vector<QString> foldable;
    for (const QString &word : all)
        if (fold(word) != word.toLower())
            foldable.push_back(word);
    Stats folded;
    int foldedWrong = 0;
    for (int w = 0; w < wordCount && !foldable.empty(); ++w) {
        const QString word = foldable[std::size_t(rng() % foldable.size())];
        const QString typed = fold(word);
        for (int i = 0; i <= 2 * int(typed.size()) - 1; ++i) {
            const bool typingNow = i < typed.size();
            const auto t0 = Clock::now();
            if (typingNow)
                pressKey(box, typed[i]);
            else
                pressSpecial(box, Qt::Key_Backspace);
            QCoreApplication::processEvents();
            const double total = msSince(t0);
            const QString text = box->text();
            const QString at = currentListText(window);
            // Found by the first two steps: the list stands on a headword that begins with the text as typed
            // or in lower case. Anything else ran the third step.
            if (!(window.LastLocateFound && (at.startsWith(text) || at.startsWith(text.toLower()))))
                folded.add(total);
            if (typingNow && i == typed.size() - 1 &&
                (!window.LastLocateFound || !fold(at).startsWith(typed)))
                ++foldedWrong;
        }
    }
    if (foldedWrong)
        std::printf("WARNING: after %d of %d folded words the list did not stand on a headword folding so\n",
                    foldedWrong, wordCount);

    // --- suggestions: Enter on a word with one or two letters changed ---
    Stats suggestEnter, suggestOnly;
    int offered = 0, offeredTheWord = 0;
    const QString letters = tajikList ? QStringLiteral("абвгдежзиклмнопрстуфхчшяқҳҷ")
                                      : QStringLiteral("абвгдежзиклмнопрстуфхцчшщыэюя");
    const qsizetype boxesBefore = boxes.size();
    const int suggestCount = std::max(1, translateCount / 2);
    for (int t = 0, made = 0; made < suggestCount && t < 20 * suggestCount; ++t) {
        const QString word = pick();
        if (word.size() < 4)
            continue;
        QString typo = word;
        const int edits = 1 + int(rng() % 2);
        for (int e = 0; e < edits; ++e) {
            const auto at = qsizetype(1 + rng() % std::size_t(typo.size() - 1));
            const QChar letter = letters[qsizetype(rng() % std::size_t(letters.size()))];
            switch (rng() % 3) {
            case 0:
                typo.insert(at, letter);
                break;
            case 1:
                typo.remove(at, 1);
                break;
            default:
                typo[at] = letter;
            }
        }
        box->setText(typo);
        QCoreApplication::processEvents();
        if (window.LastLocateFound)
            continue; // still found (a prefix of another headword): not a misspelling
        ++made;
        lastInformative.clear();
        const auto t0 = Clock::now();
        pressSpecial(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        suggestEnter.add(msSince(t0));
        if (!lastInformative.isEmpty())
            ++offered;
        const auto t1 = Clock::now();
        const QStringList near = list->suggestions(typo);
        suggestOnly.add(msSince(t1));
        if (near.contains(word))
            ++offeredTheWord;
    }
    boxes.remove(boxesBefore, boxes.size() - boxesBefore); // expected here: one box per misspelling
    box->clear();
    QCoreApplication::processEvents();

    if (!boxes.isEmpty())
        std::printf("WARNING: %lld message boxes, first: %s\n", qlonglong(boxes.size()),
                    qPrintable(boxes.first()));

    keystroke.print("keystroke");
    typing.print("  typing a letter");
    deleting.print("  deleting a letter");
    handler.print("  in the key handler");
    queue.print("  in the event queue");
    translate.print("translate");
    std::printf("%-22s %.3f ms (creates the card window), cards made: %zu\n", "  first translate", firstCard,
                window.cards().size());
    folded.print("folded keystroke");
    suggestEnter.print("suggest (Enter)");
    suggestOnly.print("  suggestions alone");
    std::printf("%-22s %d of %zu misspellings got suggestions, %d of them the word itself\n", "  offered",
                offered, suggestEnter.samples.size(), offeredTheWord);
    return (wrongPlace || wrongCard || foldedWrong || !boxes.isEmpty()) ? 1 : 0;
}
