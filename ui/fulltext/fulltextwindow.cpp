/*
 * Runs a word search off the UI thread and lists the hits as rich-text rows. Each edit of the
 * words field calls search(), which numbers the request and hands it to the worker; the outcome is
 * posted back to the UI thread, where showOutcome() drops it unless its number is still the
 * newest. Rows carry code, headword and markup in item roles: openSelected() reads the first two,
 * RichRowDelegate the third. eventFilter() joins the field and the list into one keyboard path.
 */
#include "ui/fulltext/fulltextwindow.h"

#include "store/core/fulltext.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QString fromUtf16(const std::u16string &text) {
    // Both types hold UTF-16 code units, so positions counted in the source string stay valid in
    // the QString, which takes its own copy.
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

// The headword in bold, a dash, and the line with its matched words in bold on a light highlight.
QString richText(const store::fulltext::Hit &hit) {
    const QString line = fromUtf16(hit.line);
    QString markup = QStringLiteral("<b>%1</b> \u2014 ").arg(fromUtf16(hit.headword).toHtmlEscaped());
    qsizetype at = 0;
    // Spans must come in ascending order without overlap, since each step copies the plain text
    // from the end of the previous one. For "abc def" with a span at 4 of length 3, "abc " is
    // copied plain, "def" goes in bold and `at` becomes 7, leaving an empty tail. Each piece is
    // escaped separately, so the offsets apply to the unescaped line.
    for (const store::fulltext::Span &span : hit.emphasis) {
        markup += line.mid(at, qsizetype(span.begin) - at).toHtmlEscaped();
        markup += QStringLiteral("<b style=\"background-color:#fff2a8\">%1</b>")
                      .arg(line.mid(qsizetype(span.begin), qsizetype(span.length)).toHtmlEscaped());
        at = qsizetype(span.begin + span.length);
    }
    return markup + line.mid(at).toHtmlEscaped();
}

// Draws a row from its markup; the row's plain text stays what screen readers and keyboard search read.
class RichRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text gone, the style still draws the background, selection and focus, but not
        // the plain text under the markup.
        opt.text.clear();
        QWidget *view = const_cast<QWidget *>(option.widget);
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
        QTextDocument doc;
        document(doc, option, index);
        QAbstractTextDocumentLayout::PaintContext context;
        // The document paints with its own palette, so the colour for selected text has to be
        // passed on by hand.
        if (option.state & QStyle::State_Selected)
            context.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
        painter->save();
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        painter->translate(area.topLeft());
        // The clip is in the translated coordinates: an area at (10, 20) sized 300×18 becomes (0,
        // 0, 300, 18). It keeps a long line from painting outside its row.
        painter->setClipRect(area.translated(-area.topLeft()));
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QTextDocument doc;
        document(doc, option, index);
        return QSize(int(doc.idealWidth()) + 8, int(doc.size().height()) + 2);
    }

private:
    // Shared by paint() and sizeHint(), so that a row is measured with the same font, margin and
    // markup it is drawn with.
    static void document(QTextDocument &doc, const QStyleOptionViewItem &option, const QModelIndex &index) {
        doc.setDefaultFont(option.font);
        doc.setDocumentMargin(1);
        doc.setHtml(index.data(TfrmFullText::kRichTextRole).toString());
    }
};

} // namespace

TfrmFullText::TfrmFullText(Host host, QWidget *parent)
    : QWidget(parent, Qt::Window), m_host(std::move(host)) {
    setObjectName(QStringLiteral("frmFullText"));
    setWindowTitle(QStringLiteral("Поиск в статьях"));
    setProperty("Tag", 0);
    resize(520, 420);

    lbWords = new QLabel(QStringLiteral("&Слова:"), this);
    lbWords->setObjectName(QStringLiteral("lbWords"));
    edWords = new QLineEdit(this);
    edWords->setObjectName(QStringLiteral("edWords"));
    edWords->setAccessibleName(QStringLiteral("Слова для поиска в статьях"));
    edWords->setAccessibleDescription(QStringLiteral(
        "Статьи, в которых есть все слова; Enter открывает выбранную, стрелка вниз ведёт в список"));
    lbWords->setBuddy(edWords);
    lvResults = new QListWidget(this);
    lvResults->setObjectName(QStringLiteral("lvResults"));
    lvResults->setAccessibleName(QStringLiteral("Найденные статьи"));
    lvResults->setAccessibleDescription(QStringLiteral("Заголовок и строка статьи; Enter открывает статью"));
    // The view does not take ownership of a delegate; making the list its parent gets it deleted.
    lvResults->setItemDelegate(new RichRowDelegate(lvResults));
    // Lets the view reuse one measured size instead of laying out a document for every row.
    lvResults->setUniformItemSizes(true);
    lvResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAccessibleName(QStringLiteral("Итог поиска"));
    lbStatus->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    auto *field = new QHBoxLayout;
    field->addWidget(lbWords);
    field->addWidget(edWords, 1);
    layout->addLayout(field);
    layout->addWidget(lvResults, 1);
    layout->addWidget(lbStatus);
    setTabOrder(edWords, lvResults);

    connect(edWords, &QLineEdit::textChanged, this, &TfrmFullText::search);
    connect(lvResults, &QListWidget::itemActivated, this, [this] { openSelected(); });
    edWords->installEventFilter(this);
    lvResults->installEventFilter(this);
}

// Starts no search itself: the earlier words and results stay until the text changes or search()
// is called.
void TfrmFullText::showForSearch() {
    show();
    raise();
    activateWindow();
    edWords->setFocus(Qt::ShortcutFocusReason);
    edWords->selectAll();
}

TfrmFullText::~TfrmFullText() = default;

void TfrmFullText::search() {
    const QString words = edWords->text();
    // Raised before anything else, so an outcome still on its way for older words no longer
    // matches and isSearching() turns true.
    const std::uint64_t generation = ++m_generation;
    // Blank words need no worker: an empty outcome goes through showOutcome() at once, so
    // searchFinished is emitted before search() returns.
    if (words.trimmed().isEmpty() || !m_host.openStore) {
        FullTextWorker::Outcome nothing;
        nothing.generation = generation;
        showOutcome(nothing);
        return;
    }
    // The worker is created by the first search with words and kept for later ones.
    if (!m_worker)
        m_worker =
            std::make_unique<FullTextWorker>(m_host.openStore, [this](FullTextWorker::Outcome outcome) {
                // Back on the UI thread; dropped with the window if it has gone meanwhile.
                QMetaObject::invokeMethod(
                    this, [this, outcome = std::move(outcome)] { showOutcome(outcome); },
                    Qt::QueuedConnection);
            });
    // The direction is read here, on the UI thread, for each request. The host must therefore
    // supply `direction` whenever it supplies `openStore`.
    m_worker->request(generation,
                      std::u16string(reinterpret_cast<const char16_t *>(words.utf16()), size_t(words.size())),
                      m_host.direction(), kMaxResults);
}

void TfrmFullText::showOutcome(const FullTextWorker::Outcome &outcome) {
    // If "a" was request 1 and "ab" is request 2, outcome 1 is dropped here and the list waits for
    // 2.
    if (outcome.generation != m_generation)
        return; // a newer search is on its way
    // Set before searchFinished is emitted, so its listeners already see isSearching() as false.
    m_shownGeneration = outcome.generation;
    lvResults->clear();
    m_found = 0;
    m_foundMore = false;
    if (!outcome.error.empty()) {
        m_failure = QString::fromStdString(outcome.error);
        m_shown = Shown::Failed;
    } else if (outcome.result.noIndex) {
        m_shown = Shown::NoIndex;
    } else if (edWords->text().trimmed().isEmpty()) {
        m_shown = Shown::Nothing;
    } else {
        for (const store::fulltext::Hit &hit : outcome.result.hits) {
            const QString headword = fromUtf16(hit.headword);
            auto *item = new QListWidgetItem(headword + QStringLiteral(" \u2014 ") + fromUtf16(hit.line));
            item->setData(kCodeRole, qint64(hit.code));
            item->setData(kHeadwordRole, headword);
            item->setData(kRichTextRole, richText(hit));
            lvResults->addItem(item);
        }
        // The status line gives the search's own count of matches, not the number of rows listed.
        m_found = outcome.result.matches;
        m_foundMore = outcome.result.moreMatches;
        m_shown = outcome.result.hits.empty() ? Shown::NoMatch : Shown::Found;
        // A selected first row lets Enter open it straight from the words field.
        if (lvResults->count() > 0)
            lvResults->setCurrentRow(0);
    }
    refreshStatus();
    emit searchFinished();
}

// Works only from the stored state, so it can run again at any time without a new search.
void TfrmFullText::refreshStatus() {
    switch (m_shown) {
    case Shown::Nothing:
        lbStatus->clear();
        break;
    case Shown::Found:
        lbStatus->setText((m_foundMore ? m_foundMoreText : m_foundText).arg(m_found));
        break;
    case Shown::NoMatch:
        lbStatus->setText(m_nothingText);
        break;
    case Shown::NoIndex:
        lbStatus->setText(m_noIndexText);
        break;
    case Shown::Failed:
        lbStatus->setText(m_failedText.arg(m_failure));
        break;
    }
}

void TfrmFullText::openSelected() {
    const QListWidgetItem *item = lvResults->currentItem();
    if (!item || !m_host.openCard)
        return;
    // A failure to open a card goes to the status line, as an exception must not pass through Qt's
    // event handling. The rows stay listed.
    try {
        m_host.openCard(item->data(kCodeRole).toLongLong(), item->data(kHeadwordRole).toString());
    } catch (const std::exception &e) {
        m_failure = QString::fromUtf8(e.what());
        m_shown = Shown::Failed;
        refreshStatus();
    }
}

bool TfrmFullText::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == edWords) {
        if (enter) {
            openSelected();
            return true;
        }
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) && lvResults->count() > 0) {
            lvResults->setFocus(Qt::TabFocusReason);
            if (!lvResults->currentItem())
                lvResults->setCurrentRow(0);
            return true;
        }
    } else if (watched == lvResults) {
        // Consuming Enter here keeps the list from also emitting itemActivated, which would open
        // the card a second time.
        if (enter) {
            openSelected();
            return true;
        }
        // Up leads back to the field from the first row (0) or when no row is current (-1); from
        // lower rows the list handles it.
        if (key->key() == Qt::Key_Up && lvResults->currentRow() <= 0) {
            edWords->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (key->key() == Qt::Key_Escape) {
        // Only hides the window, so the words and results are still there when it is shown again.
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
