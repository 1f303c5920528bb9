#include "ui/common/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>

#include <fontconfig/fontconfig.h>

#include <memory>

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
    // Asked of fontconfig's catalogue, which knows every face's characters: loading the font itself to ask
    // it would run fontconfig's whole substitution and open the file, for each family, before the first
    // window. An upright face of the family must have them all.
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                          FcPatternDestroy);
    const std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> needed(FcCharSetCreate(), FcCharSetDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> fields(
        FcObjectSetBuild(FC_FAMILY, static_cast<char *>(nullptr)), FcObjectSetDestroy);
    if (!pattern || !needed || !fields)
        return false;
    const QString letters =
        tajikLetters() + QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    for (const QChar letter : letters)
        FcCharSetAddChar(needed.get(), letter.unicode());
    const QByteArray name = withoutFoundry(family).toUtf8();
    if (!FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData())) ||
        !FcPatternAddCharSet(pattern.get(), FC_CHARSET, needed.get()) ||
        !FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN))
        return false;
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> found(
        FcFontList(nullptr, pattern.get(), fields.get()), FcFontSetDestroy);
    return found && found->nfont > 0;
}

void installFontSubstitutes() {
    // MS Sans Serif and Tahoma share their candidates, and start-up waits for every check: each family is
    // asked about once.
    QHash<QString, bool> checked;
    const auto covers = [&checked](const QString &family) {
        const auto known = checked.constFind(family);
        if (known != checked.cend())
            return *known;
        const bool result = coversTajik(family);
        checked.insert(family, result);
        return result;
    };
    for (const QString &requested : {kPalatino, kMsSansSerif, kTahoma}) {
        if (covers(requested))
            continue;
        QStringList usable;
        for (const QString &candidate : substituteCandidates(requested)) {
            if (covers(candidate))
                usable.append(candidate);
        }
        if (usable.isEmpty())
            continue;
        QFont::removeSubstitutions(requested);
        QFont::insertSubstitutions(requested, usable);
    }
}

} // namespace fonts
