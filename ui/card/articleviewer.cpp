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

void ArticleViewer::keyPressEvent(QKeyEvent *event) {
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
