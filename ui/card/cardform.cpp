#include "ui/card/cardform.h"

#include "ui/card/articledocument.h"
#include "ui/card/articlesource.h"
#include "ui/card/articleviewer.h"
#include "ui/common/apptitle.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Every card opens with its frame here, at this outer size (pixels at 96 dpi).
constexpr QPoint kFramePosition(240, 279);
constexpr QSize kOuterSize(407, 254);
// The client area that size leaves inside a classic frame (4 px borders, 26 px caption); used
// while the platform does not tell the frame's size.
constexpr QSize kClientSize(399, 220);
constexpr int kToolBarHeight = 29;
constexpr int kToolButtonWidth = 23;

TCardFrm::MessageBoxHook &messageBoxHook() {
    static TCardFrm::MessageBoxHook hook;
    return hook;
}

QToolButton *blankToolButton(const QString &name, bool toggle, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(toggle);
    button->setAutoRaise(true);
    button->setFixedWidth(kToolButtonWidth);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

} // namespace

TCardFrm::TCardFrm(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("CardFrm"));
    setWindowTitle(QStringLiteral("CardFrm"));
    // Closing hides the card for reuse, and a card never ends the program.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("TntToolBar1"));
    m_toolBar->setFixedHeight(kToolBarHeight);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setFocusPolicy(Qt::NoFocus);
    // Two blank buttons without caption, picture, hint or action; they do nothing.
    m_toggleButton = blankToolButton(QStringLiteral("TntToolButton1"), true, m_toolBar);
    m_pushButton = blankToolButton(QStringLiteral("TntToolButton2"), false, m_toolBar);
    m_toolBar->addWidget(m_toggleButton);
    m_toolBar->addWidget(m_pushButton);

    m_viewer = new ArticleViewer(this);
    connect(m_viewer, &ArticleViewer::keyWentDown, this, &TCardFrm::RVKeyDown);
    connect(m_viewer, &ArticleViewer::referenceActivated, this, &TCardFrm::followReference);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_viewer, 1);

    placeAtDesignedGeometry();
}

void TCardFrm::placeAtDesignedGeometry() {
    // move() places a window by its frame; the size is the client's, so take the frame off it.
    move(kFramePosition);
    const QWindow *window = windowHandle();
    const QMargins frame = window != nullptr ? window->frameMargins() : QMargins();
    if (frame.isNull()) {
        resize(kClientSize);
    } else {
        resize(kOuterSize.shrunkBy(frame));
    }
}

void TCardFrm::showEvent(QShowEvent *event) {
    // The native window exists from the first show on; if its platform reports the frame now,
    // fit the outer size exactly. Later shows keep whatever the user made of the card.
    if (!m_placedForFrame && !event->spontaneous()) {
        placeAtDesignedGeometry();
        m_placedForFrame = true;
    }
    QWidget::showEvent(event);
}

QTextDocument *TCardFrm::document() const {
    return m_viewer->document();
}

void TCardFrm::clearViewer() {
    m_viewer->clearContents();
}

void TCardFrm::fill(const std::optional<QString> &headword, const std::optional<QString> &article) {
    QTextDocument *doc = m_viewer->document();
    card::fillArticle(*doc, headword, article);
    // Lay the whole document out now so that the scroll range is right, and start at the top.
    // The insertions carried the viewer's caret to the end; left there, the first show of the card
    // would scroll to it.
    doc->documentLayout()->documentSize();
    m_viewer->setTextCursor(QTextCursor(doc));
    m_viewer->verticalScrollBar()->setValue(0);
    m_viewer->viewport()->update();
}

void TCardFrm::FillinRv(const QString &code) {
    std::optional<ArticleRecord> record;
    if (m_source != nullptr) {
        record = m_source->locateByCode(code);
    }
    if (!record) {
        showNoArticleMessage();
        return;
    }
    fill(record->wrd, record->text);
}

void TCardFrm::followReference(const QString &headword) {
    if (m_source != nullptr)
        if (const std::optional<QString> code = m_source->codeOfHeadword(headword))
            if (const std::optional<ArticleRecord> record = m_source->locateByCode(*code)) {
                clearViewer();
                fill(record->wrd, record->text);
                return;
            }
    // In the card, not in a box: the reader stays in the article, which is still there above.
    QTextDocument *doc = m_viewer->document();
    card::appendText(*doc, m_missingReferenceText.arg(headword), card::NormalText,
                     card::BreakMode::Paragraph);
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    m_viewer->setTextCursor(end);
    m_viewer->ensureCursorVisible();
}

void TCardFrm::showNoArticleMessage() {
    const QString text = QStringLiteral(" ");
    if (const MessageBoxHook &hook = messageBoxHook()) {
        hook(this, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, apptitle::title(), text, QMessageBox::Ok, this);
    box.exec();
}

TCardFrm::MessageBoxHook TCardFrm::setMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = std::move(messageBoxHook());
    messageBoxHook() = std::move(hook);
    return previous;
}

void TCardFrm::RVKeyDown(int key, Qt::KeyboardModifiers /*modifiers*/) {
    // Ctrl alone stays, so that the C of a following Ctrl+C still reaches the viewer.
    if (key != Qt::Key_Control) {
        emit focusSearchBoxRequested();
    }
}

void TCardFrm::TntFormKeyDown(int /*key*/, Qt::KeyboardModifiers /*modifiers*/) {
    emit focusSearchBoxRequested();
}

void TCardFrm::keyPressEvent(QKeyEvent *event) {
    TntFormKeyDown(event->key(), event->modifiers());
    event->accept();
}

void TCardFrm::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_viewer->isEnabled()) {
        m_viewer->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::changeEvent(event);
}
