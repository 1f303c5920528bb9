// A read-only, borderless link field on the window's face colour: shows an address and opens it with one
// click (the desktop's browser for a web address, the mail program for an e-mail address with "mailto:").
#pragma once

#include <QLineEdit>

class HyperlinkField : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Web, Mail };
    HyperlinkField(Kind kind, const QString &address, QWidget *parent = nullptr);

    // What one click opens.
    QUrl target() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Kind m_kind;
};
