// Every message box the program shows goes through here: a plain message with one OK button, and the
// application's error box (error icon, the application title as caption). Tests install an interceptor to
// see the texts instead of blocking on a modal box.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace messages {

enum class Kind { Plain, Error };

// The box's text and its informative text (empty when it has none).
using Interceptor = std::function<void(Kind, const QString &text, const QString &informative)>;

// Shows a plain message box with the text and one OK button.
void showMessage(const QString &text, QWidget *parent = nullptr);
// The same with an informative text beneath the text; an empty one adds nothing.
void showMessage(const QString &text, const QString &informative, QWidget *parent);
// The application's default error box for an error that ended an event handler.
void showError(const QString &text, QWidget *parent = nullptr);

// Replaces the boxes (tests); an empty interceptor restores them. Returns the previous one.
Interceptor setInterceptor(Interceptor interceptor);

} // namespace messages
