#include "store/file/storeerror.h"

namespace store {

namespace {
// The engine's message texts are bounded; a longer text is cut rather than passed on whole.
constexpr qsizetype kMaxTextLength = 600;

QString bounded(const QString &text) {
    return text.left(kMaxTextLength);
}
} // namespace

StoreError::StoreError(int code, const QString &text)
    : std::runtime_error(bounded(text).toStdString()), m_code(code), m_text(bounded(text)) {}

StoreError::StoreError(const EngineError &error)
    : StoreError(error.code(), QString::fromUtf8(error.what())) {}

StoreError StoreError::withComponent(const QString &componentName) const {
    return StoreError(m_code, componentName + QStringLiteral(": ") + m_text);
}

} // namespace store
