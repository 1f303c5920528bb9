/*
 * Turns an engine's open error code into one sentence for the user, asking the file system again
 * where the code alone leaves the cause open.
 */
#include "store/core/openfailuretext.h"

#include "store/core/storecodes.h"
#include "store/core/tablenames.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace store {

std::string describeOpenFailure(int code, const std::string &storePath, const std::string &engineText) {
    std::string reason;
    switch (code) {
    case kStoreNotFound: {
        struct stat info {};
        // stat needs search permission on the directories but none on the file itself, so a file
        // of mode 000 still succeeds here, and EACCES below can only concern a directory.
        if (::stat(storePath.c_str(), &info) == 0)
            reason = "the file cannot be opened for reading";
        else if (errno == EACCES)
            reason = "permission denied (a directory on the way to it cannot be entered by this user)";
        else if (errno == ENOENT || errno == ENOTDIR)
            reason = "there is no such file";
        else
            reason = std::strerror(errno);
        break;
    }
    case kStoreBusy:
        reason = "another process holds it locked; try again in a moment";
        break;
    case kBadLogin:
        reason =
            std::string("wrong password or user name (the key file does not unlock this store, or the store "
                        "has no user ") +
            kStoreUserDefault + ")";
        break;
    case kUserBlocked:
        reason = std::string("access is blocked for user ") + kStoreUserDefault;
        break;
    default:
        // The engine's own text is used only for codes without a case above.
        reason = engineText;
        break;
    }
    return "cannot open the store " + storePath + ": " + reason;
}

} // namespace store
