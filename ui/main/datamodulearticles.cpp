/*
 * Answers the card's lookups from the article query behind the data module, fetched afresh on each
 * call. A missing query and a missing row both come back as an empty optional.
 */
#include "ui/main/datamodulearticles.h"

#include "store/datamodule/dmain.h"
#include "store/datamodule/locate.h"

std::optional<ArticleRecord> DataModuleArticles::locateByCode(const QString &code) {
    auto *articles = qobject_cast<store::ArticleQuery *>(m_dm->dsTxt->dataset());
    // Must come before the field reads below, which take the row it leaves current.
    if (!articles || !store::LocateKey(*articles, QStringLiteral("Code"), code))
        return std::nullopt;
    return ArticleRecord{articles->wrdField()->asText(), articles->textField()->asText()};
}

std::optional<QString> DataModuleArticles::codeOfHeadword(const QString &headword) {
    auto *articles = qobject_cast<store::ArticleQuery *>(m_dm->dsTxt->dataset());
    if (!articles)
        return std::nullopt;
    const std::optional<qint64> code = articles->codeOfHeadword(headword);
    return code ? std::optional(QString::number(*code)) : std::nullopt;
}
