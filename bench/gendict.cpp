// sorbek-gendict: writes two builder sources (tj-ru.tsv, ru-tj.tsv) of N made-up entries each, for the
// benchmarks. The output depends on N alone: the same N always gives the same bytes, on every machine.
//
// Headwords look like the words of each language (Tajik letters ӯ ҷ қ ӣ ҳ ғ on the Tajik side, a few
// two-word phrases, an occasional capital), are 3 to 20 letters long and unique within a table; articles are
// 100 to 300 bytes of numbered senses in the other language, a few lines each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// splitmix64: tiny, fast and the same everywhere (the standard distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + int(below(std::size_t(hi - lo + 1))); }
    bool chance(int percent) { return below(100) < std::size_t(percent); }

private:
    std::uint64_t m_state;
};

void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Letters as code points; a letter repeated in a list is simply more frequent.
struct Alphabet {
    std::u32string consonants;
    std::u32string vowels;
    std::u32string finals; // letters that may close a syllable
    std::vector<std::u32string> prefixes;
    std::vector<std::u32string> suffixes;
};

const Alphabet &tajik() {
    static const Alphabet a{
        U"ббвггғддззккққллмммннппррссстттфххҳҳччҷҷшж",
        U"аааааааиииииоооооуууӯӯӣееяю",
        U"бдзйкқлмнррстфхҳшғ",
        {U"бе", U"но", U"ҳам", U"пеш", U"бо", U"дар", U"сар", U"ғайри"},
        {U"ӣ", U"гӣ", U"ҳо", U"он", U"ро", U"ча", U"дор", U"нок", U"зор", U"истон", U"кунӣ", U"шавӣ", U"гар"},
    };
    return a;
}

const Alphabet &russian() {
    static const Alphabet a{
        U"ббввггддзжккллллмммннннппрррсссстттттфхцчш",
        U"аааааеееееиииииоооооооуууыяё",
        U"вйклмнрст",
        {U"по", U"на", U"за", U"пере", U"при", U"раз", U"вы", U"об", U"не", U"под"},
        {U"ость", U"ение", U"ный", U"ский", U"ать", U"ить", U"ник", U"ка", U"ство", U"тель", U"ание", U"ной"},
    };
    return a;
}

// A word's letters; `letters` is the exact length wanted.
std::u32string makeStem(Random &rng, const Alphabet &a, int letters) {
    std::u32string w;
    if (letters >= 6 && rng.chance(20))
        w += a.prefixes[rng.below(a.prefixes.size())];
    std::u32string suffix;
    if (letters >= 5 && rng.chance(35))
        suffix = a.suffixes[rng.below(a.suffixes.size())];
    while (int(w.size() + suffix.size()) < letters) {
        // Syllables CV, CVC, V, VC with a consonant start most of the time.
        if (w.empty() ? rng.chance(85) : rng.chance(90))
            w += a.consonants[rng.below(a.consonants.size())];
        w += a.vowels[rng.below(a.vowels.size())];
        if (rng.chance(30))
            w += a.finals[rng.below(a.finals.size())];
    }
    w.resize(std::size_t(letters) > suffix.size() ? std::size_t(letters) - suffix.size() : 0);
    return w + suffix;
}

// 3–20 letters, most between 5 and 11, as in a real word list.
int headwordLength(Random &rng) {
    static const int weights[] = {/*3*/ 3, 5, 8, 11, 12, 12, 11, 9, 7,
                                  6,       4, 3, 2,  2,  1,  1,  1, 1 /*20*/};
    int total = 0;
    for (int w : weights)
        total += w;
    int pick = int(rng.below(std::size_t(total)));
    for (int i = 0; i < int(std::size(weights)); ++i) {
        pick -= weights[i];
        if (pick < 0)
            return 3 + i;
    }
    return 8;
}

char32_t upper(char32_t c) {
    if (c >= U'а' && c <= U'я')
        return c - 0x20;
    if (c == U'ё')
        return U'Ё';
    // The Tajik letters ғ ӣ қ ӯ ҳ ҷ have their capital one code point below.
    if (c == U'ғ' || c == U'ӣ' || c == U'қ' || c == U'ӯ' || c == U'ҳ' || c == U'ҷ')
        return c - 1;
    return c;
}

std::u32string makeHeadword(Random &rng, const Alphabet &a) {
    const int length = headwordLength(rng);
    std::u32string w;
    if (length >= 9 && rng.chance(6)) {
        // A two-word phrase: "раҳмати калон".
        const int first = rng.between(3, length - 4);
        w = makeStem(rng, a, first) + U" " + makeStem(rng, a, length - first - 1);
    } else {
        w = makeStem(rng, a, length);
    }
    if (rng.chance(2))
        w[0] = upper(w[0]); // a proper name now and then
    return w;
}

std::string utf8(const std::u32string &s) {
    std::string out;
    for (char32_t c : s)
        appendUtf8(out, c);
    return out;
}

// 100–300 bytes of senses in the other language, lines joined by the escaped line break "\n".
std::string makeArticle(Random &rng, const Alphabet &other, bool russianLabels) {
    // Parts of speech as the other language's dictionaries abbreviate them.
    static const char *const ruLabels[] = {"сущ.", "гл.", "прил.", "нареч.", "межд.", "мест.", "союз"};
    static const char *const tjLabels[] = {"исм", "феъл", "сифат", "зарф", "нидо", "ҷонишин", "пайвандак"};
    const std::size_t target = std::size_t(rng.between(100, 300));
    const int senses = rng.between(1, 4);
    std::string text;
    for (int s = 1; text.size() < target; ++s) {
        if (!text.empty())
            text += "\\n";
        if (senses > 1 && s <= senses)
            text += std::to_string(s) + ". ";
        text += russianLabels ? ruLabels[rng.below(std::size(ruLabels))]
                              : tjLabels[rng.below(std::size(tjLabels))];
        text += ' ';
        const int words = rng.between(2, 6);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                text += rng.chance(70) ? ", " : "; ";
            text += utf8(makeStem(rng, other, rng.between(3, 12)));
        }
    }
    // Cut back to the target on a character boundary, then drop whatever ASCII tail is left (blanks,
    // punctuation, a sense number, a whole or half escape) so the article ends on a letter.
    std::size_t cut = std::min(text.size(), target);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80) == 0)
        text.pop_back();
    return text;
}

bool writeTable(const std::string &path, long count, std::uint64_t seed, const Alphabet &headwords,
                const Alphabet &articles, bool russianLabels) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        return false;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    Random rng(seed);
    std::unordered_set<std::string> seen;
    seen.reserve(std::size_t(count));
    std::string line;
    for (long i = 0; i < count;) {
        std::string word = utf8(makeHeadword(rng, headwords));
        if (!seen.insert(word).second)
            continue;
        line = word;
        line += '\t';
        line += makeArticle(rng, articles, russianLabels);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
        ++i;
    }
    const bool ok = std::fflush(out) == 0 && !std::ferror(out);
    if (std::fclose(out) != 0 || !ok) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fputs("usage: sorbek-gendict N outdir\n"
                   "Writes outdir/tj-ru.tsv and outdir/ru-tj.tsv with N made-up entries each (same N, same "
                   "files).\n",
                   stderr);
        return 2;
    }
    char *end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    if (!end || *end || n <= 0 || n > 50'000'000) {
        std::fprintf(stderr, "sorbek-gendict: N must be a positive number, not '%s'\n", argv[1]);
        return 2;
    }
    const std::string dir = argv[2];
    if (!writeTable(dir + "/tj-ru.tsv", n, 0x50524245'4B544A52ull, tajik(), russian(), true))
        return 1;
    if (!writeTable(dir + "/ru-tj.tsv", n, 0x50524245'4B52544Aull, russian(), tajik(), false))
        return 1;
    return 0;
}
