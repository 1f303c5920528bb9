// The search-in-articles window `frmFullText` (class TfrmFullText): a field for the words and the entries
// of the current direction whose articles hold them all, each with the article line that matched and the
// matched words emphasised. Not modal: the main window stays usable beside it. What it searches, and how an
// entry becomes a card, belong to the host that creates it. User-interface thread only; a store failure is
// shown in the window's status line, never thrown out of a handler.
#pragma once

#include "store/core/tablenames.h"
#include "ui/fulltext/fulltextworker.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class TfrmFullText : public QWidget {
    Q_OBJECT
    // The language files address this window's texts by this key.
    Q_CLASSINFO("LanguageKey", "TfrmFullText")
    // Status texts; %1 stands for a number.
    Q_PROPERTY(QString FoundText MEMBER m_foundText)
    Q_PROPERTY(QString FoundMoreText MEMBER m_foundMoreText)
    Q_PROPERTY(QString NothingText MEMBER m_nothingText)
    Q_PROPERTY(QString NoIndexText MEMBER m_noIndexText)
    Q_PROPERTY(QString FailedText MEMBER m_failedText)
public:
    struct Host {
        FullTextWorker::Open openStore; // a connection of the window's own, opened off the UI thread
        std::function<store::DictTable()> direction; // the main window's current direction
        std::function<void(qint64 code, const QString &headword)> openCard; // by the card rules
    };
    // At most this many entries are listed.
    static constexpr int kMaxResults = 200;

    explicit TfrmFullText(Host host, QWidget *parent = nullptr);
    ~TfrmFullText() override;

    QLabel *lbWords = nullptr;
    QLineEdit *edWords = nullptr;
    QListWidget *lvResults = nullptr;
    QLabel *lbStatus = nullptr;

    // Shows the window in front with the words field focused and its text selected.
    void showForSearch();
    // Searches again for the field's text (the direction may have changed). The search runs off the UI
    // thread; the list and the status line change when it ends (searchFinished).
    void search();
    // Whether a search asked for has not ended yet.
    bool isSearching() const { return m_shownGeneration != m_generation; }
    // Opens the card of the selected entry; nothing when none is selected.
    void openSelected();
    // Shows the status line again in the status texts as they are now (after a language switch).
    void refreshStatus();

    // Roles of a result row besides its plain text.
    static constexpr int kCodeRole = Qt::UserRole + 1;
    static constexpr int kHeadwordRole = Qt::UserRole + 2;
    static constexpr int kRichTextRole = Qt::UserRole + 3; // headword and line as markup, matches in bold

signals:
    void searchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showOutcome(const FullTextWorker::Outcome &outcome);
    Host m_host;
    QString m_foundText = QStringLiteral("Найдено: %1");
    QString m_foundMoreText = QStringLiteral("Найдено: более %1"); // the search stopped counting
    QString m_nothingText = QStringLiteral("Ничего не найдено");
    QString m_noIndexText = QStringLiteral(
        "В словаре нет указателя статей: он создан до поиска в статьях. Импортируйте его заново.");
    QString m_failedText = QStringLiteral("Поиск не удался: %1");
    enum class Shown { Nothing, Found, NoMatch, NoIndex, Failed } m_shown = Shown::Nothing;
    qint64 m_found = 0;
    bool m_foundMore = false;
    QString m_failure;
    std::uint64_t m_generation = 0;           // of the newest search asked for
    std::uint64_t m_shownGeneration = 0;      // of the search the list shows
    std::unique_ptr<FullTextWorker> m_worker; // last: its thread ends before the rest goes
};
