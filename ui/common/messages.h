// Every message box the program shows goes through here: a plain message with one OK button, and the
// application's error box (error icon, the application title as caption). Tests install an interceptor to
// see the texts instead of blocking on a modal box.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace messages {

enum class Kind { Plain, Error };

using Interceptor = std::function<void(Kind, const QString &)>;
// The same with the box's informative text too (empty when it has none).
using DetailedInterceptor = std::function<void(Kind, const QString &text, const QString &informative)>;

// Shows a plain message box with the text and one OK button.
void showMessage(const QString &text, QWidget *parent = nullptr);
// The same with an informative text beneath the text; an empty one adds nothing.
void showMessage(const QString &text, const QString &informative, QWidget *parent);
// The application's default error box for an error that ended an event handler.
void showError(const QString &text, QWidget *parent = nullptr);

// Replaces the boxes (tests); an empty interceptor restores them. Returns the previous one.
Interceptor setInterceptor(Interceptor interceptor);
// As setInterceptor, for those who read the informative texts too; it comes before a plain interceptor.
DetailedInterceptor setDetailedInterceptor(DetailedInterceptor interceptor);

} // namespace messages
