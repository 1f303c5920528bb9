// Hiding the program to the notification area and bringing it back: owns the tray icon `JvTrayIcon1` (the
// emblem, no tooltip, no menu). Whether the desktop has a tray is decided once, at construction; without one
// the controller does nothing and minimising stays an ordinary minimise, so the window can always come back.
// The main window and the keyboard window are borrowed and must outlive the controller.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <optional>

class QWidget;

class TrayController : public QObject {
    Q_OBJECT
public:
    // `trayAvailable` overrides the desktop's answer (tests); by default QSystemTrayIcon is asked once.
    TrayController(QWidget *mainWindow, QWidget *keyboardWindow, QObject *parent = nullptr,
                   std::optional<bool> trayAvailable = std::nullopt);

    bool trayAvailable() const { return m_trayAvailable; }
    // True between minimiseToTray() and restoreFromTray().
    bool isInTray() const { return m_inTray; }
    // The tray icon; null when the desktop has no tray.
    QSystemTrayIcon *trayIcon() const { return m_icon; }

    // Hides the main window (and with it its taskbar entry) and the keyboard window, remembering whether the
    // keyboard was shown. Does nothing without a tray or when already in the tray. Returns whether it hid.
    bool minimiseToTray();
    // Shows the main window again, no longer minimised, then the keyboard window if it was shown when the
    // program went to the tray, and activates the main window. Does nothing unless in the tray.
    void restoreFromTray();
    // A click on the tray icon: a left click (or the double click it starts) restores a program that is in
    // the tray or minimised; anything else, or any click while the window is shown, does nothing.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

private:
    QPointer<QWidget> m_main;
    QPointer<QWidget> m_keyboard;
    QSystemTrayIcon *m_icon = nullptr;
    bool m_trayAvailable;
    bool m_inTray = false;
    bool m_keyboardWasShown = false;
};
