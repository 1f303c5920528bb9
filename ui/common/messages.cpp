#include "ui/common/messages.h"

#include "ui/common/apptitle.h"

#include <QMessageBox>

namespace messages {

namespace {
Interceptor &interceptor() {
    static Interceptor current;
    return current;
}

void show(Kind kind, const QString &text, QWidget *parent) {
    if (interceptor()) {
        interceptor()(kind, text);
        return;
    }
    QMessageBox box(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, apptitle::title(),
                    text, QMessageBox::Ok, parent);
    box.exec();
}
} // namespace

void showMessage(const QString &text, QWidget *parent) {
    show(Kind::Plain, text, parent);
}

void showError(const QString &text, QWidget *parent) {
    show(Kind::Error, text, parent);
}

Interceptor setInterceptor(Interceptor next) {
    Interceptor previous = std::move(interceptor());
    interceptor() = std::move(next);
    return previous;
}

} // namespace messages
