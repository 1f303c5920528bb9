#include "ui/card/articleviewer.h"

#include "ui/card/articledocument.h"
#include "ui/card/selectioncopy.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <vector>

namespace {

bool isCopyKey(const QKeyEvent &event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) &&
           (event.key() == Qt::Key_C || event.key() == Qt::Key_Insert);
}

} // namespace

ArticleViewer::ArticleViewer(QWidget *parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("RV"));
    setReadOnly(true);
    // Mouse selection only: the arrow and page keys scroll the view instead of moving a caret.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    setUndoRedoEnabled(false);

    QFont font(QString::fromLatin1(card::kArticleFontFamily));
    font.setPointSize(10);
    setFont(font);
    card::prepareArticleDocument(*document());

    // A selection stays in the highlight colours when the focus has gone back to the search box.
    QPalette colours = palette();
    colours.setBrush(QPalette::Inactive, QPalette::Highlight,
                     colours.brush(QPalette::Active, QPalette::Highlight));
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

void ArticleViewer::clearContents() {
    document()->clear();
    card::prepareArticleDocument(*document());
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

QPalette ArticleViewer::documentPalette() const {
    // The text layout draws a rule in the palette's dark shade; ours is in the text colour.
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Dark, colours.color(group, QPalette::Text));
    }
    return colours;
}

bool ArticleViewer::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While the viewer has the focus every key is its own; no shortcut elsewhere fires.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Straight to the key handler, so Tab and Shift+Tab are keys like any other rather than
        // focus moves inside the card.
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    default:
        return QTextEdit::event(event);
    }
}

QString ArticleViewer::focusedAnchor() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return {};
    QTextCursor inside(document());
    inside.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat format = inside.charFormat();
    return format.isAnchor() ? format.anchorHref() : QString();
}

bool ArticleViewer::moveToAnchor(bool forward) {
    // The anchors in document order: each a run of fragments with one href.
    struct Anchor {
        int begin;
        int end;
    };
    std::vector<Anchor> anchors;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const int begin = fragment.position();
            const int end = begin + fragment.length();
            if (!anchors.empty() && anchors.back().end == begin) {
                QTextCursor previous(document());
                previous.setPosition(anchors.back().begin + 1);
                if (previous.charFormat().anchorHref() == format.anchorHref()) {
                    anchors.back().end = end;
                    continue;
                }
            }
            anchors.push_back({begin, end});
        }
    if (anchors.empty())
        return false;
    const QTextCursor current = textCursor();
    const int at =
        current.hasSelection() ? current.selectionStart() : (forward ? -1 : document()->characterCount());
    const Anchor *next = nullptr;
    if (forward) {
        for (const Anchor &a : anchors)
            if (a.begin > at) {
                next = &a;
                break;
            }
    } else {
        for (auto it = anchors.rbegin(); it != anchors.rend(); ++it)
            if (it->begin < at) {
                next = &*it;
                break;
            }
    }
    if (next == nullptr)
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(next->begin);
    cursor.setPosition(next->end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    showAnchorTip();
    return true;
}

void ArticleViewer::showAnchorTip() {
    // A label's full form, for the keyboard as for the mouse; a screen reader hears it as the tool tip.
    QTextCursor inside(document());
    inside.setPosition(textCursor().selectionStart() + 1);
    const QString tip = inside.charFormat().toolTip();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(viewport()->mapToGlobal(cursorRect(textCursor()).bottomLeft()), tip, viewport());
}

void ArticleViewer::focusOutEvent(QFocusEvent *event) {
    QToolTip::hideText();
    QTextEdit::focusOutEvent(event);
}

void ArticleViewer::keyPressEvent(QKeyEvent *event) {
    // In an article with references and labels, Tab and Shift+Tab go from one to the next, and Enter
    // follows the reference reached; past the last (or in an article without any) they are keys like
    // any other.
    const bool tab = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ControlModifier);
    const bool backTab = event->key() == Qt::Key_Backtab;
    if ((tab || backTab) && moveToAnchor(tab && !(event->modifiers() & Qt::ShiftModifier))) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString target = card::referenceTarget(focusedAnchor());
        if (!target.isEmpty()) {
            event->accept();
            emit referenceActivated(target);
            return;
        }
    }
    emit keyWentDown(event->key(), event->modifiers());
    if (isCopyKey(*event)) {
        copy();
    } else {
        QTextEdit::keyPressEvent(event);
    }
    // The key stops here: its character is typed nowhere and Enter reaches no other handler.
    event->accept();
}

void ArticleViewer::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void ArticleViewer::mouseReleaseEvent(QMouseEvent *event) {
    // A click on a reference follows it; a drag that selects text over it does not.
    const QString target = card::referenceTarget(anchorAt(event->position().toPoint()));
    const bool click = event->button() == Qt::LeftButton && !textCursor().hasSelection();
    QTextEdit::mouseReleaseEvent(event);
    if (click && !target.isEmpty())
        emit referenceActivated(target);
}

void ArticleViewer::mouseMoveEvent(QMouseEvent *event) {
    QTextEdit::mouseMoveEvent(event);
    viewport()->setCursor(card::referenceTarget(anchorAt(event->position().toPoint())).isEmpty()
                              ? Qt::IBeamCursor
                              : Qt::PointingHandCursor);
}

void ArticleViewer::contextMenuEvent(QContextMenuEvent *event) {
    // No context menu: a right click only drops the selection.
    event->accept();
}

QMimeData *ArticleViewer::createMimeDataFromSelection() const {
    return card::mimeDataForSelection(textCursor(), palette().color(QPalette::Text)).release();
}

QPoint ArticleViewer::scrollOffset() const {
    const QScrollBar *horizontal = horizontalScrollBar();
    const int x = isRightToLeft() ? horizontal->maximum() - horizontal->value() : horizontal->value();
    return {x, verticalScrollBar()->value()};
}

void ArticleViewer::paintEvent(QPaintEvent *event) {
    // Drawn here rather than by the base class so that the rule takes the text colour and the
    // selection keeps the active highlight whether or not the viewer has the focus.
    QPainter painter(viewport());
    const QPoint offset = scrollOffset();
    painter.translate(-offset);
    const QRectF clip = QRectF(event->rect()).translated(offset);
    painter.setClipRect(clip);

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = documentPalette();
    context.clip = clip;
    context.cursorPosition = -1;
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
    drawPageBreakMarks(painter, clip);
}

void ArticleViewer::drawPageBreakMarks(QPainter &painter, const QRectF &clip) const {
    const QTextDocument *doc = document();
    const QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const qreal margin = doc->documentMargin();
    const qreal left = margin;
    const qreal right = doc->textWidth() > 0 ? doc->textWidth() - margin : viewport()->width() - margin;

    QPen pen(palette().color(QPalette::Dark));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(0);
    painter.setPen(pen);
    const auto mark = [&](qreal y) {
        if (y >= clip.top() - 1 && y <= clip.bottom() + 1) {
            painter.drawLine(QLineF(left, y, right, y));
        }
    };

    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        if (blockRect.bottom() < clip.top() || blockRect.top() > clip.bottom()) {
            continue;
        }
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            mark(blockRect.top());
        }
        const QTextLayout *lines = block.layout();
        for (QTextBlock::iterator it = block.begin(); lines != nullptr && !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().boolProperty(card::PageBreakLineProperty)) {
                continue;
            }
            const QString text = fragment.text();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) != QChar::LineSeparator) {
                    continue;
                }
                const int next = fragment.position() + int(i) + 1 - block.position();
                const QTextLine line = lines->lineForTextPosition(next);
                if (line.isValid()) {
                    mark(lines->position().y() + line.y());
                }
            }
        }
    }
}
