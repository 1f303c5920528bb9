// A small navigation-pane style button of the Tajik keyboard: a two-colour gradient face that changes under
// the pointer and while pressed, a grey line along its bottom, and either a one-line caption or a 16 x 16
// image. It never takes the keyboard focus, so clicking it leaves the focus where the user's typing is.
#pragma once

#include <QAbstractButton>
#include <QColor>

class NavPanelButton : public QAbstractButton {
    Q_OBJECT
    // A number the click handlers read (the position of a letter in the letter string).
    Q_PROPERTY(int Tag READ tag WRITE setTag)
public:
    explicit NavPanelButton(QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The face the button shows now.
    enum class Face { Normal, Hot, Pressed };
    Face face() const;
    // The top and bottom colours of a face's gradient.
    static QColor gradientTop(Face face);
    static QColor gradientBottom(Face face);
    // The line along the bottom edge.
    static QColor bottomLineColour();
    // The caption font's pixel size that gives `family` a character cell `cellHeight` pixels high.
    static int pixelSizeForCellHeight(const QString &family, int cellHeight);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_tag = 0;
    bool m_hot = false;
};
