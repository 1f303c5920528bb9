// Conversion between the UTF-8 bytes held in the store's 8-bit columns and the program's UTF-16 text.
// Reading follows one fixed rule with no fallback code page: a value that breaks it reads as empty text.
#pragma once

#include "store/core/storedtext.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace store {

// A field's text: std::nullopt for a null value, which is distinct from an empty text.
using FieldText = std::optional<QString>;

// How a character column hands its value over: trailing blanks dropped, ending at the first zero byte.
QByteArray characterValueBytes(const QByteArray &stored);

// Decodes stored bytes: one byte below 0x80, else a lead byte with the top bit set starts a sequence of two
// bytes (three when its 0x20 bit is set too) whose further bytes are 10xxxxxx. Any break, or a value that
// ends inside a sequence, gives empty text.
QString decodeStoredUtf8(const QByteArray &bytes);

// Reads a headword column (null stays null; character-value handling, then decoding).
FieldText readCharacterField(const std::optional<QByteArray> &stored);
// Reads a memo column (an empty memo counts as null; decoded whole).
FieldText readMemoField(const std::optional<QByteArray> &stored);

// Encodes text code unit by code unit (one, two or three bytes each) and cuts the result to maxBytes.
// With trimTrailingBlanks (a partial key) trailing 0x20 bytes are removed after the cut.
QByteArray encodeFieldKey(const QString &text, int maxBytes, bool trimTrailingBlanks);

// Strict check used by the builder: well-formed UTF-8 of characters the reading rule above decodes faithfully
// (no overlong forms, no surrogates, nothing beyond U+FFFF).
bool isFaithfulUtf8(const QByteArray &bytes);

} // namespace store
