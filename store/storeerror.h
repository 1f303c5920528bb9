// The one error type of the dictionary store: the engine's numeric code and its message text.
// Raised by the connection (no prefix) and by datasets ("<component>: <text>").
#pragma once

#include <QString>
#include <stdexcept>

namespace store {

// The four codes the connect procedure maps to its own messages; every other code is shown with the
// engine's own text.
inline constexpr int kStoreNotFound = 5004;
inline constexpr int kStoreBusy = 6097;
inline constexpr int kBadLogin = 7078;
inline constexpr int kUserBlocked = 7113;

class StoreError : public std::runtime_error {
public:
    StoreError(int code, const QString &text);

    int code() const noexcept { return m_code; }
    const QString &text() const noexcept { return m_text; }

    // The same error with "<component>: " in front of its text, as a dataset reports it.
    StoreError withComponent(const QString &componentName) const;

private:
    int m_code;
    QString m_text;
};

} // namespace store
