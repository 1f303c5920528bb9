// Where the article card finds an article by headword code; the data module implements it.
// Used on the user-interface thread only; store errors propagate to the card's caller as thrown.
#pragma once

#include <QString>

#include <optional>

// One article row as the store holds it; a missing value is a null in the store.
struct ArticleRecord {
    std::optional<QString> wrd;
    std::optional<QString> text;
};

class ArticleSource {
public:
    virtual ~ArticleSource() = default;

    // The article row whose code matches the given decimal text (a partial-key, case-exact
    // search of the current article query), or nothing when no row matches.
    virtual std::optional<ArticleRecord> locateByCode(const QString &code) = 0;
    // The code (decimal text) of a headword in the same direction, for a reference in an article;
    // nothing when the direction lacks it.
    virtual std::optional<QString> codeOfHeadword(const QString &headword) = 0;

protected:
    ArticleSource() = default;
    ArticleSource(const ArticleSource &) = default;
    ArticleSource &operator=(const ArticleSource &) = default;
};
