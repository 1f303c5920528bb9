/*
 * Passes a URL to the installed interceptor or, without one, to the desktop; the interceptor is a
 * process-wide static that the setter swaps.
 */
#include "ui/common/urlopener.h"

#include <QDesktopServices>

namespace urlopener {

namespace {
Interceptor &interceptor() {
    static Interceptor current;
    return current;
}
} // namespace

void open(const QUrl &url) {
    if (interceptor()) {
        interceptor()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

Interceptor setInterceptor(Interceptor next) {
    Interceptor previous = std::move(interceptor());
    interceptor() = std::move(next);
    return previous;
}

} // namespace urlopener
