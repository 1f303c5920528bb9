/*
 * Carries one lookup from its arguments to an exit code: options are parsed and checked, the store
 * is opened and searched, and the answer is formatted and printed once at the end.
 * runLookupCommand does the search by headword itself and hands --fulltext to runFullText. Both
 * finish their usage checks before they open the store, and both write to standard output only
 * after the last read, so a read that fails halfway gives a message on standard error and an exit
 * code, not half an answer.
 */
#include "tools/lookup/lookupcommand.h"

#include "settings/installation.h"
#include "store/core/articlemarkup.h"
#include "store/core/dictionarystore.h"
#include "store/core/searchbox.h"
#include "store/core/storedtext.h"
#include "store/engines/storefactory.h"
#include "text/utf8.h"
#include "tools/lookup/commandline.h"
#include "tools/lookup/fulltextlookup.h"
#include "tools/lookup/lookupoutput.h"
#include "tools/lookup/storelocation.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace lookup {

namespace {

// These codes, with kExitCannotOpen for 3, are the ones listed under EXIT STATUS in kHelpTail; a
// change has to be made in both places.
constexpr int kExitFound = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoArticleIndex = 4;
// Used by --prefix and by --fulltext when --limit is absent. The help text states the number 20 in
// words of its own, so it has to follow a change here.
constexpr std::int64_t kDefaultPrefixLimit = 20;

// The part of --help before the store location paragraphs, and the part after them.
const char *const kHelpHead =
    "NAME\n"
    "    sorbek-tool lookup - look a word up in the dictionary store\n"
    "\n"
    "SYNOPSIS\n"
    "    sorbek-tool lookup [--direction tj-ru|ru-tj] [--exact | --prefix [--articles]] [--limit N]\n"
    "                       [--no-fold] [--json] [--store DIR] [--key-file FILE] [--] WORD\n"
    "    sorbek-tool lookup --fulltext [--direction tj-ru|ru-tj] [--limit N] [--json] [--store DIR]\n"
    "                       [--key-file FILE] [--] WORDS...\n"
    "\n"
    "DESCRIPTION\n"
    "    Finds WORD the way the dictionary's search box does and prints what it finds as UTF-8 text.\n"
    "    WORD is compared byte for byte with the stored headwords, as its first 150 bytes of UTF-8 with\n"
    "    trailing blanks dropped, so letter case matters; when nothing matches, WORD is tried once more in\n"
    "    lower case (a capitalised word finds its headword stored in small letters). When that finds\n"
    "    nothing either, letters are folded: WORD and the headwords are compared in lower case with\n"
    "    ӯ ҷ қ ӣ ҳ ғ ё read as у ч к и х г е (\"чавоб\" finds \"ҷавоб\"); the headwords whose folded form "
    "begins\n"
    "    with (--exact: equals) the folded WORD come smallest folded form first.\n"
    "\n"
    "    When nothing is found, up to five headwords within two edits of WORD (letters inserted, left out\n"
    "    or replaced, compared folded) are offered on stderr as \"did you mean: ...\", closest first.\n"
    "\n"
    "    Without --exact or --prefix, the first headword in dictionary order that begins with WORD (the one\n"
    "    the search box moves to) is printed on a line of its own, followed by its article.\n"
    "\n"
    "OPTIONS\n"
    "    -d, --direction tj-ru|ru-tj\n"
    "        The dictionary to search: tj-ru, Tajik headwords with Russian articles (the default), or\n"
    "        ru-tj, Russian headwords with Tajik articles.\n"
    "    -e, --exact\n"
    "        Only headwords equal to WORD, each followed by its article; all of them when the headword\n"
    "        occurs more than once.\n"
    "    -p, --prefix\n"
    "        The headwords that begin with WORD, in dictionary order, one per line. WORD may be empty;\n"
    "        without --prefix an empty WORD, or one of spaces only, is a usage error (exit 2).\n"
    "    -a, --articles\n"
    "        With --prefix: each headword followed by its article.\n"
    "    --no-fold\n"
    "        No search by folded letters (as FOLD=0 in the [SEARCH] section of the installation's\n"
    "        dezodadi.ini, which the tool follows too).\n"
    "    -n, --limit N\n"
    "        At most N entries (default: 20 with --prefix, all with --exact).\n"
    "    -f, --fulltext\n"
    "        Search inside the articles: the entries whose article holds every one of WORDS as the\n"
    "        beginning of a word, with letter case ignored and the Tajik letters and yo folded as the\n"
    "        search box folds them (\"чавоб\" finds \"ҷавоб\"). Signs between words only part them; no\n"
    "        operator is understood. Best first: the entry whose matching line comes earlier in its\n"
    "        article, then the shorter article. Each entry prints as its headword, a TAB and the article\n"
    "        line that matched (default limit 20).\n"
    "    --markup\n"
    "        Articles as the store holds them: a dictionary imported from DSL, StarDict or XDXF keeps its\n"
    "        bold, italics, colours, examples, comments, labels and references as [b]...[/b] and the like\n"
    "        (docs/commands.md). Without it an article prints as its plain text.\n"
    "    -j, --json\n"
    "        Print a JSON array of objects {\"headword\": TEXT, \"article\": TEXT, \"code\": NUMBER} instead "
    "of\n"
    "        text, always with the articles; code identifies the entry's row in its table. With\n"
    "        --fulltext each object also has \"line\", the line that matched, and nothing found is an empty\n"
    "        array; otherwise nothing found is an object {\"entries\": [], \"suggestions\": [TEXT, ...]}.\n"
    "        An article that has markup is \"article\" as plain text and also \"markup\" as stored.\n"
    "    -s, --store DIR\n"
    "        The dictionary directory holding sorbek.ADD (see STORE AND KEY FILE).\n"
    "    -k, --key-file FILE\n"
    "        The installation's key file (see STORE AND KEY FILE).\n"
    "    -h, --help\n"
    "        This text.\n"
    "    --  Ends the options; a WORD that begins with '-' follows it.\n"
    "\n"
    "OUTPUT\n"
    "    Entries are separated by an empty line. A headword or article that is missing, or whose stored\n"
    "    bytes are not UTF-8 by the store's reading rule, prints as empty text.\n"
    "    On a terminal, control characters other than TAB and line feed print in caret notation as\n"
    "    cat -v shows them (ESC as ^[, CR as ^M, DEL as ^?, a C1 control U+0080..U+009F as M-^@..M-^_);\n"
    "    to a pipe or file the text is written as stored. --json escapes them as JSON does.\n"
    "\n";
// Starts in the middle of a section: kStoreLocationHelp opens STORE AND KEY FILE and ends without
// an empty line, so these first paragraphs read on from it. The three strings make sense only when
// printed in that order.
const char *const kHelpTail =
    "    When a table's sorted word list is out of date (the table was changed after the list was built),\n"
    "    lookup says so on stderr and searches the table itself: the same answers, slower on a big store.\n"
    "    A store built before letter folding has no folded keys: lookup says so on stderr and neither\n"
    "    folds letters nor suggests words until the store is built again.\n"
    "\n"
    "EXIT STATUS\n"
    "    0  found\n"
    "    1  nothing found\n"
    "    2  bad usage (also a WORD that is not UTF-8 text)\n"
    "    3  the store cannot be opened or read (the message names the path and the reason)\n"
    "    4  --fulltext on a store made before articles were indexed (import it again to add the index)\n"
    "\n"
    "EXAMPLES\n"
    "    sorbek-tool lookup китоб\n"
    "    sorbek-tool lookup --direction ru-tj --prefix --limit 5 вод\n"
    "    sorbek-tool lookup --exact --json Об | jq -r '.[].article'\n"
    "    sorbek-tool lookup --fulltext учебник\n"
    "    sorbek-tool lookup --store /srv/sorbek/DBase --key-file /etc/sorbek/sorbek.key китоб\n";

// The long names are the keys that isSet and value are asked for below. A name changed here alone
// still compiles, but the option then reads as not set. True marks an option that takes a value,
// as in --limit 5; a short name of 0 leaves no-fold and markup with their long form only.
constexpr OptionDefinition kOptions[] = {
    {'h', "help", false},     {'d', "direction", true}, {'e', "exact", false}, {'p', "prefix", false},
    {'a', "articles", false}, {'n', "limit", true},     {'j', "json", false},  {'s', "store", true},
    {'k', "key-file", true},  {'f', "fulltext", false}, {0, "no-fold", false}, {0, "markup", false},
};

// Returns the exit code as well as printing, so that a failed check can be written as a single
// return statement.
int usageError(const std::string &text) {
    std::fprintf(stderr, "sorbek-tool lookup: %s (see sorbek-tool lookup --help)\n", text.c_str());
    return kExitUsage;
}

// Leaves out the pointer to --help, since the arguments were in order, and returns nothing: the
// caller chooses between a null store, exit 3 and exit 4.
void printStoreError(const std::string &text) {
    std::fprintf(stderr, "sorbek-tool lookup: %s\n", text.c_str());
}

// Any whole number of at least 1, however many digits it has: one beyond what a store can hold means "all".
std::optional<std::int64_t> positiveNumber(const std::string &text) {
    // The whole text is checked before any arithmetic, so "-5", "+5", "5 " and "1e3" are refused,
    // and each digit below is worth 0 to 9.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char digit : text) {
        // Tests for overflow before multiplying, because signed overflow is undefined. The maximum
        // is 9223372036854775807: with 922337203685477580 read so far, a further 7 still fits
        // exactly, while for an 8 the bound drops to 922337203685477579 and the maximum is
        // returned instead.
        if (value > (std::numeric_limits<std::int64_t>::max() - (digit - '0')) / 10)
            return std::numeric_limits<std::int64_t>::max();
        value = value * 10 + (digit - '0');
    }
    // "0" and "000" pass the digit check and are refused here; "007" gives 7.
    return value >= 1 ? std::optional(value) : std::nullopt;
}

// Stored bytes as UTF-8 output, by the store's reading rule (text that breaks it prints as empty).
std::string readable(std::string_view stored) {
    return text::utf16ToUtf8(store::decodeStoredText(stored));
}

// An article as printed: its plain text, or with `markup` the marked form the store holds (a plain article
// is the same either way).
std::string readableArticle(std::string_view stored, bool markup) {
    // Markup is taken out of the stored bytes first and the rest decoded afterwards, so both forms
    // go through the same reading rule.
    return readable(markup ? std::string(stored) : store::markup::plainText(stored));
}
// For JSON, beside the plain text: the marked form, for a marked article only.
std::string markupOf(std::string_view stored) {
    // An empty result is the sign by which the JSON formatters leave the "markup" key out.
    return store::markup::isMarked(stored) ? readable(stored) : std::string();
}

// A missing option is no error and means tj-ru. The comparison is exact, so "RU-TJ" is refused;
// that is the one case in which *error is written and nullopt returned.
std::optional<store::DictTable> directionOption(const ParsedArguments &parsed, std::string *error) {
    if (!parsed.isSet("direction"))
        return store::DictTable::TajikRussian;
    const std::string value = parsed.value("direction");
    if (value == "ru-tj")
        return store::DictTable::RussianTajik;
    if (value == "tj-ru")
        return store::DictTable::TajikRussian;
    *error = "--direction is tj-ru or ru-tj, not \"" + value + "\"";
    return std::nullopt;
}

// The store of the installation or of the options, opened for reading, or a message and the exit code.
// EngineNotBuiltIn passes through: the caller hands the lookup to a program that has the engine.
std::unique_ptr<store::DictionaryStore> openForReading(const ParsedArguments &parsed) {
    // An empty store or key-file value counts as not given in resolveStoreAddress, which then
    // turns to the environment.
    const store::StoreAddress address =
        resolveStoreAddress(parsed.value("store"), parsed.value("key-file"), runningToolDirectory());
    store::OpenRequest request;
    request.user = store::kStoreUserDefault;
    try {
        return store::openDictionaryStore(address, request);
    } catch (const store::EngineError &e) {
        // Reported here, where the address that failed is at hand. The callers only test for null
        // and return kExitCannotOpen, without a second message.
        printStoreError(store::openFailureText(address, e));
        return nullptr;
    }
}

// Takes its checks in order from the cheapest, all before the store is opened, so bad usage gives
// 2 even when the store is out of reach.
int runFullText(const ParsedArguments &parsed) {
    if (parsed.isSet("exact") || parsed.isSet("prefix") || parsed.isSet("articles"))
        return usageError("--fulltext goes with neither --exact, --prefix nor --articles");
    if (parsed.words.empty())
        return usageError("no WORDS given");
    // Words given as separate arguments and words in one quoted argument come to the same query:
    // "китоб" and "нав" are joined as "китоб нав". Each is checked as UTF-8 before it is added, so
    // the conversion below sees valid text only.
    std::string joined;
    for (const std::string &word : parsed.words) {
        if (!text::isValidUtf8(word))
            return usageError("WORDS are not UTF-8 text");
        joined += (joined.empty() ? "" : " ") + word;
    }
    const std::u16string query = text::utf8ToUtf16(joined);
    // Text made of signs alone, such as "?!", leaves no word to look for. It is refused as bad
    // usage (2), so that it does not pass for a search that found nothing (1).
    if (store::fulltext::queryWords(query).empty())
        return usageError("WORDS hold no letter or digit to search for");
    std::string error;
    const std::optional<store::DictTable> table = directionOption(parsed, &error);
    if (!table)
        return usageError(error);
    std::int64_t limit = kDefaultPrefixLimit;
    if (parsed.isSet("limit")) {
        const std::optional<std::int64_t> given = positiveNumber(parsed.value("limit"));
        if (!given)
            return usageError("--limit needs a whole number of at least 1");
        limit = *given;
    }
    const bool json = parsed.isSet("json");

    // Outside the try below, as in runLookupCommand, so that EngineNotBuiltIn goes on to the
    // caller.
    const std::unique_ptr<store::DictionaryStore> opened = openForReading(parsed);
    if (!opened)
        return kExitCannotOpen;
    store::fulltext::Result result;
    std::vector<std::string> articles;
    std::vector<std::string> markups;
    try {
        // The limit is cut to the range of int before the cast to size_t: a --limit too long for
        // 64 bits arrives as 9223372036854775807 and is passed on as 2147483647.
        result = opened->findInArticles(
            *table, query, size_t(std::min<std::int64_t>(limit, std::numeric_limits<int>::max())));
        // Tested before the hits are used: without an index an empty list says nothing about the
        // words, and exit 1 would wrongly report that no article holds them.
        if (result.noIndex) {
            printStoreError(
                "the store " + opened->name() + " has no article index (it was made before articles " +
                "were indexed); import it again with sorbek-tool-store import to search in articles");
            return kExitNoArticleIndex;
        }
        // Each hit's article as it was read with the hit, not again by its code: an import in between
        // would give it another dictionary's.
        if (json)
            for (const store::fulltext::Hit &hit : result.hits) {
                articles.push_back(readableArticle(hit.article, false));
                markups.push_back(markupOf(hit.article));
            }
    } catch (const store::EngineError &e) {
        printStoreError("cannot read the store " + opened->name() + ": " + e.what());
        return kExitCannotOpen;
    }
    // With no hits the JSON is an empty array and the text is empty; both end in exit 1. Unlike
    // the search by headword, this path offers no suggestions.
    printLookupOutput(json ? formatFullTextAsJson(result.hits, articles, markups)
                           : formatFullTextAsText(result.hits),
                      json);
    return result.hits.empty() ? kExitNotFound : kExitFound;
}

} // namespace

int runLookupCommand(std::span<char *const> args) {
    std::string error;
    const std::optional<ParsedArguments> parsed = parseArguments(kOptions, args, &error);
    if (!parsed)
        return usageError(error);
    // Comes before the other checks, so --help together with --exact and --prefix still prints the
    // text and returns 0. An unknown option is reported first all the same, since parsing has
    // already failed by then.
    if (parsed->isSet("help")) {
        std::fputs(kHelpHead, stdout);
        std::fputs(kStoreLocationHelp, stdout);
        std::fputs(kHelpTail, stdout);
        return kExitFound;
    }
    const std::vector<std::string> &words = parsed->words;
    // Branches off before the count of words is checked, because --fulltext takes several words
    // and the search below takes exactly one.
    if (parsed->isSet("fulltext"))
        return runFullText(*parsed);
    // Holds for --prefix too: it accepts an empty WORD, but not a missing one. An unquoted phrase
    // of two words is answered with "one WORD expected, 2 given".
    if (words.size() != 1)
        return usageError(words.empty() ? "no WORD given"
                                        : "one WORD expected, " + std::to_string(words.size()) +
                                              " given (quote a phrase)");
    const bool exact = parsed->isSet("exact");
    const bool prefix = parsed->isSet("prefix");
    const bool json = parsed->isSet("json");
    if (exact && prefix)
        return usageError("--exact and --prefix exclude each other");
    if (!text::isValidUtf8(words[0]))
        return usageError("WORD is not UTF-8 text");
    const std::u16string word = text::utf8ToUtf16(words[0]);
    // Spaces alone search as the empty word does (trailing blanks are dropped), so both are refused alike.
    if (!prefix && store::encodeStoredKey(word, store::kHeadwordFieldSize, true).empty())
        return usageError("WORD is empty or only spaces (only --prefix lists from an empty beginning)");

    // Takes the same values and the same default as directionOption, which serves the full-text
    // path; a new direction has to be added to both.
    store::DictTable table = store::DictTable::TajikRussian;
    if (parsed->isSet("direction")) {
        const std::string value = parsed->value("direction");
        if (value == "ru-tj")
            table = store::DictTable::RussianTajik;
        else if (value != "tj-ru")
            return usageError("--direction is tj-ru or ru-tj, not \"" + value + "\"");
    }
    // Without --limit, --prefix stops at 20 entries, while --exact gets the largest number there
    // is and so returns every headword that is equal.
    std::int64_t maxEntries = prefix ? kDefaultPrefixLimit : std::numeric_limits<std::int64_t>::max();
    if (parsed->isSet("limit")) {
        const std::optional<std::int64_t> limit = positiveNumber(parsed->value("limit"));
        if (!limit)
            return usageError("--limit needs a whole number of at least 1");
        maxEntries = *limit;
    }
    // Stands after the check of --limit on purpose: in the plain form a bad number is still
    // refused, but a good one changes nothing, so --limit 5 prints one entry.
    if (!exact && !prefix)
        maxEntries = 1; // the one headword the search box moves to
    // The plain form is a prefix search cut to one entry, so "кит" can print a longer headword
    // that begins with it.
    const store::Match match = exact ? store::Match::Exact : store::Match::Prefix;
    // Articles are left out only for a bare --prefix. With --exact or the plain form --articles
    // changes nothing, and --json has them in every case.
    const bool withArticles = !prefix || parsed->isSet("articles") || json;

    // The installation's choice holds for the tool as for the program.
    const bool fold =
        !parsed->isSet("no-fold") &&
        InstallationSettings::load(installationProgramDirectory(runningToolDirectory())).foldsLetters();
    // Must stay outside the try below: EngineNotBuiltIn has to reach the caller, and as standard
    // output is still untouched, the program that takes over can give the whole answer.
    const std::unique_ptr<store::DictionaryStore> opened = openForReading(*parsed);
    if (!opened)
        return kExitCannotOpen;
    // Both lists hold finished UTF-8 and are declared outside the try, because they are printed
    // after it, when the store is no longer needed.
    std::vector<FoundEntry> entries;
    std::vector<std::string> suggestions;
    try {
        // Read before the search because it decides what can be asked of the store. An outdated
        // word list or missing folded keys give a note on standard error, and the search goes on;
        // the exit code does not change.
        const store::DirectionState state = opened->state(table);
        if (!state.wordListCurrent)
            std::fprintf(stderr,
                         "sorbek-tool lookup: the word list of %s is out of date; searching the table itself "
                         "(slower)\n",
                         store::tableName(table));
        if (!state.foldsLetters)
            std::fprintf(stderr,
                         "sorbek-tool lookup: the store was built before letter folding; letters are not "
                         "folded and no words are suggested until it is built again\n");
        // WORD as the headword field stores a typed key: its first kHeadwordFieldSize bytes, trailing blanks
        // dropped. Hits and their articles are read together, from one state of the store.
        std::vector<store::HeadwordEntry> hits;
        // One attempt with one spelling, its result left in hits. The key is encoded anew for each
        // spelling, since a change of letter case can change the length in bytes and so the place
        // where the field cuts it off. The return value tells findAsTyped whether this spelling
        // found anything.
        const auto search = [&](std::u16string_view typed, bool folded) {
            const std::string key = store::encodeStoredKey(typed, store::kHeadwordFieldSize, true);
            // findEntries brings each headword together with its article. The other branch asks
            // for headwords alone and gives each an empty article, so that the code below handles
            // a single type. It appends to hits, which works because an attempt that failed has
            // left the list empty.
            if (withArticles)
                hits = opened->findEntries(table, key, match, maxEntries, folded);
            else
                for (store::HeadwordHit &hit : folded ? opened->findFolded(table, key, match, maxEntries)
                                                      : opened->find(table, key, match, maxEntries))
                    hits.push_back({std::move(hit), std::nullopt});
            return !hits.empty();
        };
        // Takes the word as typed first, then in lower case, then folded. The folded search is
        // handed over only if --no-fold is absent, the installation folds letters and the store
        // has folded keys; otherwise an empty function stands in its place. The lambdas refer to
        // hits and the other locals, so they may not outlive this call.
        store::findAsTyped(
            word, [&](std::u16string_view typed) { return search(typed, false); }, false,
            fold && state.foldsLetters ? std::function<bool(std::u16string_view)>(
                                             [&](std::u16string_view folded) { return search(folded, true); })
                                       : std::function<bool(std::u16string_view)>());
        // Depends on the store having folded keys and not on fold, so --no-fold still gets
        // suggestions when nothing is found.
        if (hits.empty() && state.foldsLetters) {
            for (const store::Suggestion &s : opened->suggest(table, word))
                suggestions.push_back(readable(s.bytes));
            // Else an index this program cannot read would pass for one that knows no near spelling.
            if (suggestions.empty() && state.wordListCurrent && !opened->hasNearIndex(table))
                std::fprintf(
                    stderr,
                    "sorbek-tool lookup: the index of near spellings of %s is missing or of an earlier "
                    "version; no words are suggested until the store is built again\n",
                    store::tableName(table));
        }
        // With --json the option has no effect: "article" is plain text there in any case, and the
        // marked form goes into its own field.
        const bool markup = parsed->isSet("markup") && !json;
        for (const store::HeadwordEntry &hit : hits) {
            // An article that was not asked for and one that is missing both become an empty
            // string here; neither is an error.
            const std::string stored = hit.article.value_or(std::string());
            // The values go in by position: headword, article, code, markup. A new member of
            // FoundEntry has to be added at the end or given its place here.
            entries.push_back({readable(hit.hit.bytes),
                               withArticles ? readableArticle(stored, markup) : std::string(), hit.hit.code,
                               withArticles && json ? markupOf(stored) : std::string()});
        }
    } catch (const store::EngineError &e) {
        // Entries collected before the failure are dropped, so exit 3 comes with nothing on
        // standard output.
        printStoreError("cannot read the store " + opened->name() + ": " + e.what());
        return kExitCannotOpen;
    }

    // Suggestions go to standard error, which keeps standard output empty for a script when
    // nothing is found. With --json they are part of the answer instead.
    if (entries.empty() && !json)
        printSuggestions(suggestions);
    // In JSON the outcome decides the outermost type: an array when there are entries, an object
    // with "entries" and "suggestions" when there are none.
    printLookupOutput(json ? (entries.empty() ? formatNotFoundAsJson(suggestions) : formatAsJson(entries))
                           : formatAsText(entries, withArticles),
                      json);
    // Suggestions do not count as a find: the code is 1 even when some were offered.
    return entries.empty() ? kExitNotFound : kExitFound;
}

} // namespace lookup
