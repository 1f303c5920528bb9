// The program's title, "Словарь", the caption of its message boxes in every interface language, and the
// application's identity. The title is deliberately not the toolkit's application display name, which stays
// unset: desktop platform plugins append that name to every window title that does not end with it, and each
// title bar must show its window's own caption alone (a card its headword, the keyboard window its panel's
// caption).
#pragma once

#include <QString>

namespace apptitle {

QString title();

// Names the running application "sorbek" (also its name on the accessibility bus) and sets no display name.
// Call after the QApplication exists and before the first window is built.
void installIdentity();

} // namespace apptitle
