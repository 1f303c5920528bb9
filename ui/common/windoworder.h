// The application's list of its ordinary windows ordered by focus: a window is appended when it is created
// (registered) and moved to the front whenever it or one of its controls takes the keyboard focus; hidden
// windows stay; destroyed ones leave. Entry 1 is the window that had the focus before the current one.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class WindowOrder : public QObject {
    Q_OBJECT
public:
    static WindowOrder &instance();

    void registerWindow(QWidget *window);
    // A window taking the focus (normally fed from QApplication::focusChanged).
    void windowFocused(QWidget *window);
    QWidget *entry(int index) const;
    QList<QWidget *> windows() const;
    // The registered windows that still exist, in the order they were created.
    QList<QWidget *> creationOrder() const;

private:
    WindowOrder();
    void remove(QObject *window);

    QList<QPointer<QWidget>> m_windows;
    QList<QPointer<QWidget>> m_created;
};
