/*
 * Keeps two lists of guarded window pointers, one reordered by focus with the latest in front, the
 * other in order of registration. The single instance follows the application's focusChanged
 * signal, so the QApplication must exist before the first call to instance(). A destroyed window
 * is pruned from both lists.
 */
#include "ui/common/windoworder.h"

#include <QApplication>

WindowOrder &WindowOrder::instance() {
    static WindowOrder order;
    return order;
}

WindowOrder::WindowOrder() {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A null widget means that no control has the focus any more; the order then stays as it
        // was.
        if (now)
            windowFocused(now->window());
    });
}

void WindowOrder::registerWindow(QWidget *window) {
    if (!window || m_windows.contains(window))
        return;
    m_windows.append(window);
    m_created.append(window);
    connect(window, &QObject::destroyed, this, &WindowOrder::remove);
}

void WindowOrder::windowFocused(QWidget *window) {
    if (!window)
        return;
    const qsizetype at = m_windows.indexOf(window);
    if (at == 0)
        return;
    if (at > 0)
        m_windows.move(at, 0);
    else {
        // A window nobody registered (a message box) still counts while it is open.
        m_windows.prepend(window);
        connect(window, &QObject::destroyed, this, &WindowOrder::remove);
    }
}

QWidget *WindowOrder::entry(int index) const {
    return index >= 0 && index < m_windows.size() ? m_windows.at(index).data() : nullptr;
}

QList<QWidget *> WindowOrder::windows() const {
    QList<QWidget *> out;
    for (const auto &w : m_windows)
        if (w)
            out.append(w);
    return out;
}

QList<QWidget *> WindowOrder::creationOrder() const {
    QList<QWidget *> out;
    for (const auto &w : m_created)
        if (w)
            out.append(w);
    return out;
}

void WindowOrder::remove(QObject *window) {
    // QPointer is already null when destroyed() is emitted, so the null test is what drops the
    // entry.
    const auto gone = [window](const QPointer<QWidget> &w) { return !w || w.data() == window; };
    m_windows.removeIf(gone);
    m_created.removeIf(gone);
}
