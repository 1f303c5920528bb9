// The article card's read-only viewer: shows the card document, keeps the selection highlighted
// while unfocused, copies selections as RTF, HTML and Unicode plain text, and reports every key
// that goes down before handling it. Keys never leave it: nothing it receives is typed elsewhere.
#pragma once

#include <QTextEdit>

class QPainter;

class ArticleViewer : public QTextEdit {
    Q_OBJECT

public:
    explicit ArticleViewer(QWidget *parent = nullptr);

    // Removes every item and the selection and goes back to the top.
    void clearContents();

    // The palette the document is drawn with: the rule takes the text colour.
    QPalette documentPalette() const;

    // The anchor (a reference or a label of a marked article) the keyboard has reached with Tab, or an
    // empty string.
    QString focusedAnchor() const;

signals:
    // Sent for every key press before the viewer acts on it, except the keys that move among the
    // anchors of a marked article (Tab, Shift+Tab) and Enter on a reference reached so.
    void keyWentDown(int key, Qt::KeyboardModifiers modifiers);
    // A reference was clicked, or Enter pressed on it: the headword it leads to.
    void referenceActivated(const QString &headword);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // Selects the next (or previous) anchor after the current one; false when there is none that way.
    bool moveToAnchor(bool forward);
    void showAnchorTip();
    QPoint scrollOffset() const;
    void drawPageBreakMarks(QPainter &painter, const QRectF &clip) const;
};
