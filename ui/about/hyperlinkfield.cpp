/*
 * Dresses a line edit as a link and opens its text as an address on a left click. The address is
 * read from the text at the click, so setText() changes the target as well.
 */
#include "ui/about/hyperlinkfield.h"

#include "ui/common/urlopener.h"

#include <QMouseEvent>
#include <QUrl>

HyperlinkField::HyperlinkField(Kind kind, const QString &address, QWidget *parent)
    : QLineEdit(address, parent), m_kind(kind) {
    setReadOnly(true);
    setFrame(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Text, QColor(0, 0, 0xCC));
    setPalette(p);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

QUrl HyperlinkField::target() const {
    if (m_kind == Kind::Mail)
        return QUrl(QStringLiteral("mailto:") + text().trimmed());
    const QString address = text().trimmed();
    // fromUserInput() gives a bare host name the http scheme.
    return QUrl::fromUserInput(address);
}

void HyperlinkField::mouseReleaseEvent(QMouseEvent *event) {
    QLineEdit::mouseReleaseEvent(event);
    // A press that is dragged off the field and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !text().isEmpty())
        urlopener::open(target());
}
