/*
 * Routes plain messages and errors through one function, which calls an installed interceptor or
 * else runs a modal message box. Both interceptors sit in function-local statics shared by the
 * whole process, and each setter hands back the previous one so that the caller can restore it
 * later.
 */
#include "ui/common/messages.h"

#include "ui/common/apptitle.h"

#include <QMessageBox>

namespace messages {

namespace {
Interceptor &interceptor() {
    static Interceptor current;
    return current;
}

DetailedInterceptor &detailedInterceptor() {
    static DetailedInterceptor current;
    return current;
}

void show(Kind kind, const QString &text, const QString &informative, QWidget *parent) {
    // At most one interceptor is called: with a detailed one installed, the plain one does not see
    // the message.
    if (detailedInterceptor()) {
        detailedInterceptor()(kind, text, informative);
        return;
    }
    if (interceptor()) {
        interceptor()(kind, text);
        return;
    }
    QMessageBox box(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, apptitle::title(),
                    text, QMessageBox::Ok, parent);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    // Runs a nested event loop, so timers and queued calls are still delivered while the box is
    // open.
    box.exec();
}
} // namespace

void showMessage(const QString &text, QWidget *parent) {
    show(Kind::Plain, text, QString(), parent);
}

void showMessage(const QString &text, const QString &informative, QWidget *parent) {
    show(Kind::Plain, text, informative, parent);
}

void showError(const QString &text, QWidget *parent) {
    show(Kind::Error, text, QString(), parent);
}

Interceptor setInterceptor(Interceptor next) {
    Interceptor previous = std::move(interceptor());
    interceptor() = std::move(next);
    return previous;
}

DetailedInterceptor setDetailedInterceptor(DetailedInterceptor next) {
    DetailedInterceptor previous = std::move(detailedInterceptor());
    detailedInterceptor() = std::move(next);
    return previous;
}

} // namespace messages
