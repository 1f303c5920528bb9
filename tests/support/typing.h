// Typing any Unicode text into a widget as a user would, one key event per character (QTest's own helpers
// only know ASCII).
#pragma once

#include <QString>
#include <QTest>

inline void typeText(QWidget *widget, const QString &text) {
    for (const QChar ch : text) {
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }
}
