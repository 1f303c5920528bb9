// The installation's key file as plain bytes: reading the password from it, wiping a secret from memory and
// keeping this process's secrets out of core dumps. Messages name the file, never what it holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace store {

// The key file's name where the builder puts it and the installation keeps it.
inline constexpr const char *kKeyFileName = "sorbek.key";

// The password in the file (its first line, without its line ending), or nullopt with a reason. A key file
// that is not a regular file, not owned by the effective user, or open to the group or others is refused
// with a reason naming the file and the fix.
std::optional<std::string> readSecretLine(const std::string &path, std::string *error = nullptr);

// Why the open file fd (named path in messages) is no safe key file, or nullopt when it is one.
std::optional<std::string> unsafeKeyFile(int fd, const std::string &path);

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
