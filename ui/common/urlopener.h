// Hands web addresses and mailto: links to the desktop's URL opener. The program never waits for or reports
// on the outcome. Tests install an interceptor to see what would have been opened.
#pragma once

#include <QUrl>
#include <functional>

namespace urlopener {

void open(const QUrl &url);

using Interceptor = std::function<void(const QUrl &)>;
Interceptor setInterceptor(Interceptor interceptor);

} // namespace urlopener
