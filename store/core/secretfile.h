// The installation's key file as plain bytes: reading the password from it, wiping a secret from memory and
// keeping this process's secrets out of core dumps. Messages name the file, never what it holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace store {

// The key file's name where the builder puts it and the installation keeps it.
inline constexpr const char *kKeyFileName = "sorbek.key";

// Why a key file gave no password. The tools and the program word it each in their own language from this,
// so which files are refused, and why, is decided here alone.
struct KeyFileProblem {
    enum class Kind {
        CannotOpen,   // open() failed: `error` says why (missing, no permission, ...)
        NotRegular,   // a directory, device, FIFO or socket
        OtherOwner,   // owned by `owner`, not by the effective user
        OpenToOthers, // the group or others may read or write it: `mode`
        CannotRead,   // read() failed: `error`
        Empty,        // no password on its first line
    };
    Kind kind = Kind::CannotOpen;
    int error = 0;
    uid_t owner = 0;
    mode_t mode = 0;
};

// The tools' English reason, naming the file (and, for one open to others, the fix: chmod 600 FILE).
std::string describeKeyFileProblem(const KeyFileProblem &problem, const std::string &path);

// The password in the file (its first line, without its line ending), or nullopt with the problem. A key
// file that is not a regular file, not owned by the effective user, or open to the group or others is
// refused.
std::optional<std::string> readSecretLine(const std::string &path, KeyFileProblem *problem);
// The same with the problem described (describeKeyFileProblem).
std::optional<std::string> readSecretLine(const std::string &path, std::string *error = nullptr);

// What makes the open file fd no safe key file, or nullopt when it is one.
std::optional<KeyFileProblem> unsafeKeyFile(int fd);

// Overwrites bytes in a way the optimiser may not drop.
void clearSecretBytes(char *bytes, std::size_t size);

// Overwrites the bytes of a secret (a std::string or a QByteArray) before its memory is released, then
// empties it. A shared QByteArray detaches first, so only this copy is touched.
template <typename Bytes> void wipeSecret(Bytes &secret) {
    if (secret.size() > 0)
        clearSecretBytes(secret.data(), static_cast<std::size_t>(secret.size()));
    secret.clear();
}

// Keeps secrets held by this process out of core dumps (and away from debuggers of other users).
void protectProcessSecrets();

} // namespace store
