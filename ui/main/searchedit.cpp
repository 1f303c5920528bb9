#include "ui/main/searchedit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

SearchEdit::SearchEdit(QWidget *parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("TEdit"));
    connect(this, &QLineEdit::textChanged, this, &SearchEdit::boundUndoHistory);
}

void SearchEdit::boundUndoHistory() {
    // QLineEdit keeps every edit for undo without limit; setting the same text again forgets them (and
    // changes nothing a user sees: no change event, caret and selection put back).
    if (++m_changesSinceReset < kUndoSteps)
        return;
    m_changesSinceReset = 0;
    const int caret = cursorPosition();
    const int selectionFrom = selectionStart();
    const int selectionLength = selectedText().size();
    const QSignalBlocker quiet(this);
    setText(text());
    if (selectionFrom >= 0)
        setSelection(selectionFrom, selectionLength);
    else
        setCursorPosition(caret);
}

void SearchEdit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        selectAll();
    }
}

void SearchEdit::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = enter ? QStringLiteral("\r") : event->text();
    if (!enter)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
    if (!text.isEmpty())
        emit keyPressed(text);
}
