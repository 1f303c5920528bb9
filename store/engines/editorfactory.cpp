// The factory's writing half, kept apart from storefactory.cpp so that the lean lookup's build of the factory
// stays free of Qt and of the builder.
#include "store/building/fileeditor.h"
#include "store/engines/storefactory.h"
#include "store/server/servereditor.h"

#include <QFile>

namespace store {

std::unique_ptr<DictionaryEditor> openDictionaryEditor(const StoreAddress &address) {
    if (address.engine == kServerEngineName)
        return std::make_unique<server::ServerEditor>(address.location);
    return std::make_unique<FileEditor>(QFile::decodeName(QByteArray::fromStdString(address.location)),
                                        QFile::decodeName(QByteArray::fromStdString(address.keyFile)));
}

} // namespace store
