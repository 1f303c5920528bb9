/*
 * Looks one place back in the window order to reuse a card for the next article; failing that,
 * builds one and connects it to the shared article source, the focus signal and the window order.
 */
#include "ui/main/cardmanager.h"

#include "ui/card/cardform.h"
#include "ui/common/windoworder.h"
#include "ui/main/datamodulearticles.h"

CardManager::CardManager(TDMain *dataModule, QObject *parent)
    : QObject(parent), m_articles(std::make_unique<DataModuleArticles>(dataModule)) {}

// The cards go first: they read from the article source.
CardManager::~CardManager() {
    m_cards.clear();
}

TCardFrm *CardManager::chooseCard() {
    QWidget *previous = WindowOrder::instance().entry(1);
    if (previous && previous->property("Tag").toInt() == TCardFrm::kCardTag) {
        if (auto *card = qobject_cast<TCardFrm *>(previous)) {
            card->clearViewer();
            return card;
        }
    }
    auto card = std::make_unique<TCardFrm>();
    card->setArticleSource(m_articles.get());
    connect(card.get(), &TCardFrm::focusSearchBoxRequested, this, &CardManager::focusSearchBoxRequested);
    WindowOrder::instance().registerWindow(card.get());
    // The plain pointers handed out stay valid when the vector grows, since the owning pointers
    // move and the cards do not.
    m_cards.push_back(std::move(card));
    return m_cards.back().get();
}

std::vector<TCardFrm *> CardManager::cards() const {
    std::vector<TCardFrm *> out;
    out.reserve(m_cards.size());
    for (const auto &card : m_cards)
        out.push_back(card.get());
    return out;
}
