// The DSL markup alone, without the file reader's cost per run: the input as UTF-8 text, its first line a
// headword line and the rest the card's body lines. Headword expansion, the "~" form and the card text either
// succeed within their promises or fail with a DslError naming a line of the card. Mended, the card never
// fails: it becomes a marked article that keeps its text, and when the strict reading succeeds the two agree
// and nothing was mended.
#include "formats/dslmarkup.h"
#include "fuzz/fuzzinput.h"
#include "store/core/articlemarkup.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    const store::dsl::SourceLine headword{lines.first(), 1};
    std::vector<store::dsl::SourceLine> body;
    for (qsizetype i = 1; i < lines.size(); ++i)
        body.push_back({lines.at(i), i + 1});

    try {
        const QStringList forms = store::dsl::expandHeadword(headword);
        fuzz::check(forms.size() <= store::dsl::kMaxVariants, "headword forms bounded");
        fuzz::check(QSet<QString>(forms.begin(), forms.end()).size() == forms.size(), "no repeated form");
        for (const QString &form : forms) {
            fuzz::check(!form.isEmpty(), "no empty form");
            fuzz::check(!form.startsWith(u' ') && !form.endsWith(u' ') && !form.contains(u'\t'),
                        "blanks trimmed and tabs made spaces");
            fuzz::check(!form.contains(QLatin1String("  ")), "runs of blanks made one space");
        }
    } catch (const store::dsl::DslError &error) {
        fuzz::check(error.line() == 1, "a headword error names the headword line");
    }

    const QString tilde = store::dsl::tildeForm(headword.text);
    std::vector<store::dsl::Mend> mends;
    const QHash<QString, QString> abbreviations{{QStringLiteral("a"), QStringLiteral("[full]\\ form")}};
    const std::string mended = store::dsl::cardMarkup(body, tilde, {&abbreviations, &mends});
    fuzz::check(store::markup::isMarked(mended), "a mended card is a marked article");
    for (const store::dsl::Mend &mend : mends)
        fuzz::check(mend.line >= 2 && mend.line <= qint64(lines.size()), "a mend names a card line");
    try {
        const QString card = store::dsl::cardText(body, tilde);
        fuzz::check(!card.startsWith(u'\n') && !card.endsWith(u'\n'), "no empty line at either end");
        fuzz::check(mends.empty(), "a card read strictly needed no mending");
        fuzz::check(QString::fromStdString(store::markup::plainText(mended)) == card,
                    "the marked card's plain text is the card's text");
    } catch (const store::dsl::DslError &error) {
        fuzz::check(error.line() >= 2 && error.line() <= qint64(lines.size()),
                    "a card error names a card line");
        fuzz::check(!mends.empty(), "what the strict reading refuses is mended");
    }
    return 0;
}
