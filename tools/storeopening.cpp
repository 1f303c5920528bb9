#include "tools/storeopening.h"

#include "tools/lookup/storelocation.h"

#include <QFile>

store::StoreAddress resolveStoreAddress(const QString &storeOption, const QString &keyFileOption) {
    return ::resolveStoreAddress(QFile::encodeName(storeOption).toStdString(),
                                 QFile::encodeName(keyFileOption).toStdString(), runningToolDirectory());
}
