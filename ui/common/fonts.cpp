#include "ui/common/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>

namespace fonts {

namespace {
const QString kPalatino = QStringLiteral("Palatino Linotype");
const QString kMsSansSerif = QStringLiteral("MS Sans Serif");
const QString kTahoma = QStringLiteral("Tahoma");

// Qt names a family installed by more than one foundry "Family [foundry]".
QString withoutFoundry(const QString &family) {
    const qsizetype bracket = family.indexOf(QLatin1String(" ["));
    return bracket < 0 ? family : family.left(bracket);
}
} // namespace

QString tajikLetters() {
    return QStringLiteral("ӮӯҶҷҚқӢӣҲҳҒғ");
}

QStringList substituteCandidates(const QString &requestedFamily) {
    // P052 (fonts-urw-base35) is drawn to Palatino's metrics; DejaVu (fonts-dejavu-core) is everywhere and
    // covers the Tajik letters. TeX Gyre Pagella looks right but has no Cyrillic at all.
    if (requestedFamily == kPalatino)
        return {QStringLiteral("P052"), QStringLiteral("PT Serif"), QStringLiteral("DejaVu Serif"),
                QStringLiteral("Noto Serif"), QStringLiteral("FreeSerif")};
    // DejaVu Sans shares Verdana's and Tahoma's wide, open design.
    if (requestedFamily == kMsSansSerif || requestedFamily == kTahoma)
        return {QStringLiteral("DejaVu Sans"), QStringLiteral("PT Sans"), QStringLiteral("Noto Sans"),
                QStringLiteral("FreeSans")};
    return {};
}

bool coversTajik(const QString &family) {
    if (!QFontDatabase::hasFamily(family))
        return false;
    QFont font(family);
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Cyrillic);
    if (!raw.isValid() ||
        withoutFoundry(raw.familyName()).compare(withoutFoundry(family), Qt::CaseInsensitive) != 0)
        return false;
    const QString needed =
        tajikLetters() + QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    for (const QChar letter : needed) {
        if (!raw.supportsCharacter(letter))
            return false;
    }
    return true;
}

void installFontSubstitutes() {
    for (const QString &requested : {kPalatino, kMsSansSerif, kTahoma}) {
        if (coversTajik(requested))
            continue;
        QStringList usable;
        for (const QString &candidate : substituteCandidates(requested)) {
            if (coversTajik(candidate))
                usable.append(candidate);
        }
        if (usable.isEmpty())
            continue;
        QFont::removeSubstitutions(requested);
        QFont::insertSubstitutions(requested, usable);
    }
}

} // namespace fonts
