/*
 * Turns the hits of a search inside articles into one string, either lines with a TAB or a JSON
 * array. It neither reads the store nor writes output: runFullText gathers the hits and their
 * articles, calls one of the two formatters and prints the result.
 */
#include "tools/lookup/fulltextlookup.h"

#include "text/utf8.h"
#include "tools/lookup/lookupoutput.h"

namespace lookup {

std::string formatFullTextAsText(const std::vector<store::fulltext::Hit> &hits) {
    std::string out;
    for (const store::fulltext::Hit &hit : hits) {
        out += text::utf16ToUtf8(hit.headword);
        out += '\t';
        out += text::utf16ToUtf8(hit.line);
        out += '\n';
    }
    return out;
}

std::string formatFullTextAsJson(const std::vector<store::fulltext::Hit> &hits,
                                 const std::vector<std::string> &articles,
                                 const std::vector<std::string> &markups) {
    std::string out = "[";
    // The hits set the number of objects; the other two lists go by the same index and may be
    // shorter. Past the end of articles the article is an empty string, past the end of markups
    // the key is left out.
    for (size_t i = 0; i < hits.size(); ++i) {
        if (i > 0)
            out += ',';
        out += "{\"article\":";
        appendJsonString(out, i < articles.size() ? articles[i] : std::string());
        out += ",\"code\":" + std::to_string(hits[i].code) + ",\"headword\":";
        appendJsonString(out, text::utf16ToUtf8(hits[i].headword));
        out += ",\"line\":";
        appendJsonString(out, text::utf16ToUtf8(hits[i].line));
        if (i < markups.size() && !markups[i].empty()) {
            out += ",\"markup\":";
            appendJsonString(out, markups[i]);
        }
        out += '}';
    }
    out += "]\n";
    return out;
}

} // namespace lookup
