// Start-up measurement for the benchmarks: when SORBEK_BENCH_STARTUP is set, waits for the main window's
// first paint, lets the event loop go idle, prints "startup-ms" (since the process began), "startup-cpu-ms"
// (processor time used) and "peak-rss-kb" to stderr and quits the application. Without the variable it does
// nothing at all.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class StartupProbe : public QObject {
    Q_OBJECT
public:
    // Watches `mainWindow`, which must outlive the probe or be destroyed with it.
    explicit StartupProbe(QWidget *mainWindow, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report();

    QPointer<QWidget> m_window;
    bool m_painted = false;
};
