#pragma once
// Decoding of Windows-1251 (Cyrillic) bytes, the code page of the language files.
// Pure and table-driven: the same byte always gives the same character, on every platform.

#include <QByteArrayView>
#include <QString>

// The one byte the code page leaves unassigned (0x98) decodes to this replacement character, so that
// decoded text keeps one character per byte and a stray byte stays visible instead of vanishing.
inline constexpr char16_t kCp1251Unassigned = 0xFFFD;

// The UTF-16 code unit of one Windows-1251 byte (every byte maps to a single BMP character).
char16_t cp1251ToUnicode(unsigned char byte);

// Decodes all bytes, zero bytes included; the caller decides where the text ends.
QString decodeCp1251(QByteArrayView bytes);
