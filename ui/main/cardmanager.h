// The article cards of the program: picks the card the translate command fills and owns every card created,
// to the end of the program (closed cards are hidden, never destroyed). User-interface thread only.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

class DataModuleArticles;
class TCardFrm;
class TDMain;

class CardManager : public QObject {
    Q_OBJECT
public:
    // The cards read their articles from `dataModule`, which must outlive this manager.
    explicit CardManager(TDMain *dataModule, QObject *parent = nullptr);
    ~CardManager() override;

    // The window that had the focus before the current one when it is a card, cleared for a new article;
    // otherwise a new card (hidden until the caller shows it).
    TCardFrm *chooseCard();
    // The cards created so far, in creation order.
    std::vector<TCardFrm *> cards() const;

signals:
    // A card asks to send the keyboard focus back to the search box.
    void focusSearchBoxRequested();

private:
    std::unique_ptr<DataModuleArticles> m_articles;
    std::vector<std::unique_ptr<TCardFrm>> m_cards;
};
