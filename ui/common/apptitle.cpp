/*
 * Supplies the program's fixed title and gives Qt the application name.
 */
#include "ui/common/apptitle.h"

#include <QCoreApplication>

namespace apptitle {

QString title() {
    return QStringLiteral("Словарь");
}

void installIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("sorbek"));
}

} // namespace apptitle
