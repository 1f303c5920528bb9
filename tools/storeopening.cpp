/*
 * Turns the store and key file options of the Qt subcommands into store addresses.
 * resolveStoreAddress gives only the address, while openTargetStore goes on to open an editor for
 * a writing command and tells a failure both on stderr and in its result.
 */
#include "tools/storeopening.h"

#include "store/engines/storefactory.h"
#include "tools/lookup/storelocation.h"

#include <QFile>

#include <cstdio>

store::StoreAddress resolveStoreAddress(const QString &storeOption, const QString &keyFileOption) {
    return ::resolveStoreAddress(QFile::encodeName(storeOption).toStdString(),
                                 QFile::encodeName(keyFileOption).toStdString(), runningToolDirectory());
}

TargetStore openTargetStore(const std::optional<QString> &outValue, const QString &storeValue,
                            const QString &keyFileOption, const char *openFailurePrefix,
                            const char *otherFailurePrefix) {
    // A directory named by --out is one even where no store is yet: the name ends with a separator.
    const QString target = !outValue                              ? storeValue
                           : outValue->endsWith(QLatin1Char('/')) ? *outValue
                                                                  : *outValue + QLatin1Char('/');
    // With --out, /srv/d has become /srv/d/ by now, while a --store value is passed on as typed.
    const store::StoreAddress address = store::storeAddressNamed(
        QFile::encodeName(target).toStdString(), QFile::encodeName(keyFileOption).toStdString());
    TargetStore opened;
    try {
        opened.editor = store::openDictionaryEditor(address);
        opened.existing = opened.editor->holdsStore();
    } catch (const store::EngineError &e) {
        std::fprintf(stderr, "%s%s\n", openFailurePrefix, store::openFailureText(address, e).c_str());
        // holdsStore() can throw after the editor was assigned, so this reset is what lets a null
        // editor stand for failure in both cases.
        opened.editor.reset();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s%s\n", otherFailurePrefix, e.what());
        opened.editor.reset();
    }
    return opened;
}
