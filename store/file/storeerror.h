// The one error type of the dictionary store: the engine's numeric code and its message text.
// Raised by the connection (no prefix) and by datasets ("<component>: <text>").
#pragma once

#include "store/core/database.h"
#include "store/core/storecodes.h"

#include <QString>
#include <stdexcept>

namespace store {

class StoreError : public std::runtime_error {
public:
    StoreError(int code, const QString &text);
    // A failure of the engine wrapper, its text read as UTF-8.
    explicit StoreError(const EngineError &error);

    int code() const noexcept { return m_code; }
    const QString &text() const noexcept { return m_text; }

    // The same error with "<component>: " in front of its text, as a dataset reports it.
    StoreError withComponent(const QString &componentName) const;

private:
    int m_code;
    QString m_text;
};

} // namespace store
