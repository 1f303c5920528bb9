// The store file as the program uses it: the reader of store/core/filestore.h, which also brings stale word
// lists up to date when it opens (inside the store when it can be written, else privately for this run) and
// saves the settings row under the writers' lock.
#pragma once

#include "store/core/filestore.h"

namespace store {

class WritableFileStore : public FileStore {
public:
    WritableFileStore(Database db, std::string path);

    void writeSettings(const SettingsRow &changes) override;
};

} // namespace store
