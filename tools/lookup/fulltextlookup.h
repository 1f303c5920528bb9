// `sorbek-tool lookup --fulltext`: the entries whose articles hold all the given words, ranked as the
// window's search in articles ranks them, as text or JSON. Qt-free, like the rest of the lookup.
#pragma once

#include "store/core/fulltext.h"

#include <string>
#include <vector>

namespace lookup {

// Each entry on a line: headword, TAB, the article line that matched.
std::string formatFullTextAsText(const std::vector<store::fulltext::Hit> &hits);

// One line: [{"article":…,"code":…,"headword":…,"line":…},…], with "markup":… after them for an article that
// has markup (its entry in `markups` not empty); the articles as plain text, read by the store's rule.
std::string formatFullTextAsJson(const std::vector<store::fulltext::Hit> &hits,
                                 const std::vector<std::string> &articles,
                                 const std::vector<std::string> &markups = {});

} // namespace lookup
