// The English reason the command-line tools give when a store cannot be opened: one line naming the store
// path and what went wrong, never the password.
#pragma once

#include <string>

namespace store {

// "cannot open the store <path>: <reason>" for a connect code (storecodes.h) or another engine code, whose
// own text engineText then is.
std::string describeOpenFailure(int code, const std::string &storePath, const std::string &engineText);

} // namespace store
