// The one place that knows the store engines: which one an address names, and opening it. Everything else
// reaches a store through DictionaryStore (store/core/dictionarystore.h).
//
// Engines: the encrypted store file (the default) and a PostgreSQL server (ENGINE=postgresql). A program
// built with the store file alone (the lean command-line lookup) throws EngineNotBuiltIn for the others, and
// its caller hands the work to a program that has them.
#pragma once

#include "settings/installation.h"
#include "store/core/dictionarystore.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace store {

class DictionaryEditor;

// The engine names of [STORE] ENGINE; any other name, or none, is the store file.
inline constexpr const char *kServerEngineName = "postgresql";

class EngineNotBuiltIn : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store a person names (--store, SORBEK_STORE): a server's connection string or URI (postgresql://,
// postgres://, service=, host=, dbname=), else a directory holding the store file, or the store file itself.
// keyFile: the key file given with it; when empty, the store file's defaults to sorbek.key beside its
// directory (where `sorbek-tool build` puts it).
StoreAddress storeAddressNamed(const std::string &name, const std::string &keyFile);

// The installation's store: [STORE] ENGINE with CONNINFO, else the store file at DBF_PATH with KEY_FILE
// (keyFile, when not empty, instead).
StoreAddress storeAddressOf(const InstallationSettings &settings, const std::string &keyFile = {});

// Whether the address is the store file: it has a file to make and a key file to keep (the user's first
// store; the builder's target).
bool isStoreFile(const StoreAddress &address);

// The store as messages name it, before it is opened: the store file's path, or the database and its host;
// never a password.
std::string shownStoreName(const StoreAddress &address);

// Opens the store at the address. Throws EngineError with a connect code (KeyFileError for the key file),
// EngineNotBuiltIn (see above).
std::unique_ptr<DictionaryStore> openDictionaryStore(const StoreAddress &address, const OpenRequest &request);

// The writing side of the store at the address (store/building/dictionaryeditor.h): import, export and
// what each direction holds. Throws EngineError with a connect code. Not in the lean build
// (editorfactory.cpp).
std::unique_ptr<DictionaryEditor> openDictionaryEditor(const StoreAddress &address);

// The tools' one line for a store that cannot be opened: "cannot open the store <name>: <reason>" with the
// connect code's reason, naming the server's login where it was refused; never a password.
std::string openFailureText(const StoreAddress &address, const EngineError &error);

} // namespace store
