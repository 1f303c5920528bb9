// Writes text/unicodecase_table.inc: QtCore's lower-case, case-folding and blank rules for every code point,
// as the compact tables text/unicodecase.cpp searches. The tables are whatever the Qt this program is linked
// with does, so the Qt-free tool and the program agree character for character.
//
// To regenerate (after a Qt upgrade; tests/test_text.cpp fails when the tables and Qt disagree):
//   cmake --build <build-dir> --target sorbek-regen-unicodecase
// which builds this program and runs it as
//   <build-dir>/text/sorbek-gen-unicodecase <source-dir>/text/unicodecase_table.inc
// then commit the changed table.
#include <QChar>
#include <QFile>
#include <QLibraryInfo>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr int kMaxSpecialUnits = 4; // must match CaseSpecial in unicodecase.cpp

struct Run {
    char32_t first;
    std::uint32_t count;
    std::uint32_t stride;
    std::int32_t delta;
};

struct Special {
    char32_t codePoint;
    QString units;
};

struct CaseTable {
    std::vector<Run> runs;
    std::vector<Special> specials;
};

// Built by hand: QString::fromUcs4 would take a lone U+FEFF for a byte order mark and drop it.
QString oneCharacter(char32_t cp) {
    if (!QChar::requiresSurrogates(cp))
        return QString(QChar(char16_t(cp)));
    const QChar pair[] = {QChar(QChar::highSurrogate(cp)), QChar(QChar::lowSurrogate(cp))};
    return QString(pair, 2);
}

// The code points of s, or an empty list when s is not exactly one.
std::vector<char32_t> codePoints(const QString &s) {
    std::vector<char32_t> out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, s.at(i + 1)));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

bool isSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Code points that map to one other code point become runs of equal difference, stepping by one or two
// (upper and lower case alternate in many blocks); the code points a step of two passes over map to
// themselves, so runs never overlap. Everything else that changes is a special.
template <typename Convert> CaseTable buildCaseTable(Convert convert) {
    CaseTable table;
    for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
        if (isSurrogate(cp))
            continue; // a lone surrogate is left as it is
        const QString out = convert(oneCharacter(cp));
        const std::vector<char32_t> outCodePoints = codePoints(out);
        if (outCodePoints.size() == 1 && outCodePoints.front() == cp)
            continue;
        if (outCodePoints.size() != 1) {
            if (out.size() > kMaxSpecialUnits) {
                std::fprintf(stderr, "U+%04X maps to %lld units; raise kMaxSpecialUnits\n", unsigned(cp),
                             static_cast<long long>(out.size()));
                std::exit(1);
            }
            table.specials.push_back({cp, out});
            continue;
        }
        const auto delta = static_cast<std::int32_t>(outCodePoints.front()) - static_cast<std::int32_t>(cp);
        if (!table.runs.empty()) {
            Run &run = table.runs.back();
            const char32_t last = run.first + (run.count - 1) * run.stride;
            if (run.delta == delta) {
                if (run.count == 1 && (cp - last == 1 || cp - last == 2)) {
                    run.stride = cp - last;
                    run.count = 2;
                    continue;
                }
                if (run.count > 1 && cp - last == run.stride && run.count < 0xFFFF) {
                    ++run.count;
                    continue;
                }
            }
        }
        table.runs.push_back({cp, 1, 1, delta});
    }
    return table;
}

// Maximal runs of code points QChar::isSpace accepts.
std::vector<std::pair<char32_t, char32_t>> buildSpaceRanges() {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
        if (!QChar::isSpace(cp))
            continue;
        if (!ranges.empty() && ranges.back().second + 1 == cp)
            ranges.back().second = cp;
        else
            ranges.emplace_back(cp, cp);
    }
    return ranges;
}

QString hex(char32_t value) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(uint(value), 4, 16, QLatin1Char('0')).toUpper();
}

void writeCaseTable(QTextStream &out, const char *name, const char *what, const CaseTable &table) {
    out << "// " << what << ": runs {first, count, stride, delta}, sorted by first.\n";
    out << "constexpr CaseRun k" << name << "Runs[] = {\n";
    for (const Run &run : table.runs)
        out << "    {" << hex(run.first) << ", " << run.count << ", " << run.stride << ", " << run.delta
            << "},\n";
    out << "};\n";
    out << "// " << what << ", code points that become more than one: {code point, UTF-16 size, units}.\n";
    out << "constexpr CaseSpecial k" << name << "Specials[] = {\n";
    if (table.specials.empty())
        out << "    {0x110000, 0, {}}, // none; a code point no character has\n";
    for (const Special &special : table.specials) {
        out << "    {" << hex(special.codePoint) << ", " << special.units.size() << ", {";
        for (qsizetype i = 0; i < special.units.size(); ++i)
            out << (i ? ", " : "") << hex(special.units.at(i).unicode());
        out << "}},\n";
    }
    out << "};\n\n";
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .inc>\n", argv[0]);
        return 2;
    }
    const CaseTable lower = buildCaseTable([](const QString &s) { return s.toLower(); });
    const CaseTable folded = buildCaseTable([](const QString &s) { return s.toCaseFolded(); });
    const auto spaces = buildSpaceRanges();

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    QTextStream out(&file);
    out << "// Generated by text/gen/gen_unicodecase.cpp from Qt " << QLibraryInfo::version().toString()
        << "; do not edit (see that file to regenerate).\n";
    out << "// Included by text/unicodecase.cpp, which defines CaseRun and CaseSpecial.\n\n";
    writeCaseTable(out, "Lower", "QString::toLower", lower);
    writeCaseTable(out, "Folded", "QString::toCaseFolded", folded);
    out << "// QChar::isSpace: inclusive ranges {first, last}, sorted.\n";
    out << "constexpr SpaceRange kSpaceRanges[] = {\n";
    for (const auto &[first, last] : spaces)
        out << "    {" << hex(first) << ", " << hex(last) << "},\n";
    out << "};\n";
    out.flush();
    if (file.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "lower: %zu runs, %zu specials; folded: %zu runs, %zu specials; %zu blank ranges\n",
                 lower.runs.size(), lower.specials.size(), folded.runs.size(), folded.specials.size(),
                 spaces.size());
    return 0;
}
