#include "ui/main/searchedit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

SearchEdit::SearchEdit(QWidget *parent) : QLineEdit(parent) { setObjectName(QStringLiteral("TEdit")); }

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
