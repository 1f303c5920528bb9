#include "ui/main/datamodulearticles.h"

#include "store/datamodule/dmain.h"
#include "store/datamodule/locate.h"

std::optional<ArticleRecord> DataModuleArticles::locateByCode(const QString &code) {
    store::Dataset *articles = m_dm->dsTxt->dataset();
    if (!store::LocateKey(*articles, QStringLiteral("Code"), code))
        return std::nullopt;
    return ArticleRecord{articles->fieldByName(QStringLiteral("wrd"))->asText(),
                         articles->fieldByName(QStringLiteral("text"))->asText()};
}
