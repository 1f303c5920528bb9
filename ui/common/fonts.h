// The font families the windows ask for by name (Palatino Linotype, MS Sans Serif, Tahoma) mapped, once for
// the whole program, onto installed families that draw Cyrillic and every Tajik letter. Call after the
// application object exists and before the first window is built.
#pragma once

#include <QString>
#include <QStringList>

namespace fonts {

// The twelve Tajik letters, capital and small (Ӯ ӯ Ҷ ҷ Қ қ Ӣ ӣ Ҳ ҳ Ғ ғ).
QString tajikLetters();

// Whether the installed family `family` has a glyph for every Cyrillic letter and every Tajik letter.
bool coversTajik(const QString &family);

// Installs the substitutes: for each requested family the installed candidates that cover Tajik, best first.
// A family that is installed itself and covers Tajik is left alone. Repeated calls change nothing further.
void installFontSubstitutes();

// The candidates tried for a requested family, best first, installed or not.
QStringList substituteCandidates(const QString &requestedFamily);

} // namespace fonts
