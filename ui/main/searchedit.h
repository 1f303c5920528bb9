// The search box `TEdit`: a single-line Unicode edit that selects its whole text whenever it receives the
// focus from another control by keyboard or program (never on a mouse click into it) and reports character
// keys.
#pragma once

#include <QLineEdit>

class SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchEdit(QWidget *parent = nullptr);

    // Edits kept for undo; older ones are dropped, so a long session of typing does not grow memory.
    static constexpr int kUndoSteps = 256;

signals:
    // A character key typed into the box (Enter arrives as "\r"), after the box handled it.
    void keyPressed(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void boundUndoHistory();

    int m_changesSinceReset = 0;
};
