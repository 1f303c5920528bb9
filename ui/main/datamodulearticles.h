// The article card's view of the data module: locates a code in the article query behind `dsTxt` and hands
// over the row's headword and article as the field objects read them.
#pragma once

#include "ui/card/articlesource.h"

class TDMain;

class DataModuleArticles : public ArticleSource {
public:
    explicit DataModuleArticles(TDMain *dataModule) : m_dm(dataModule) {}
    std::optional<ArticleRecord> locateByCode(const QString &code) override;
    std::optional<QString> codeOfHeadword(const QString &headword) override;

private:
    TDMain *m_dm;
};
