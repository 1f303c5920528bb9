#include "ui/main/traycontroller.h"

#include "ui/main/images.h"

#include <QWidget>

TrayController::TrayController(QWidget *mainWindow, QWidget *keyboardWindow, QObject *parent,
                               std::optional<bool> trayAvailable)
    : QObject(parent), m_main(mainWindow), m_keyboard(keyboardWindow),
      m_trayAvailable(trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable())) {
    if (!m_trayAvailable)
        return;
    m_icon = new QSystemTrayIcon(images::emblemIcon(), this);
    m_icon->setObjectName(QStringLiteral("JvTrayIcon1"));
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayController::handleActivation);
    m_icon->show();
}

bool TrayController::minimiseToTray() {
    if (!m_trayAvailable || m_inTray || !m_main || m_main->isHidden())
        return false;
    m_inTray = true;
    m_keyboardWasShown = m_keyboard && m_keyboard->isVisible();
    // A hidden top-level window has no taskbar entry. The keyboard is a window of its own and is not hidden
    // with its owner on every desktop, so it goes explicitly.
    if (m_keyboard)
        m_keyboard->hide();
    m_main->hide();
    return true;
}

void TrayController::restoreFromTray() {
    if (!m_inTray || !m_main)
        return;
    m_inTray = false;
    m_main->setWindowState(m_main->windowState() & ~Qt::WindowMinimized);
    m_main->show();
    if (m_keyboard && m_keyboardWasShown)
        m_keyboard->show();
    m_main->raise();
    m_main->activateWindow();
}

void TrayController::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    if (!m_trayAvailable || !m_main)
        return;
    // A double click's first click has already restored a hidden program where the desktop reports it; where
    // it does not, the double click does that restore itself. Either way it does nothing more.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    if (m_inTray) {
        restoreFromTray();
        return;
    }
    if (m_main->isMinimized()) {
        m_main->setWindowState(m_main->windowState() & ~Qt::WindowMinimized);
        m_main->show();
        m_main->raise();
        m_main->activateWindow();
    }
}
