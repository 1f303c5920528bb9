// The installation's key file as plain bytes: reading the password from it, wiping a secret from memory and
// keeping this process's secrets out of core dumps. Messages name the file, never what it holds.
#pragma once

#include <optional>
#include <string>

namespace store {

// The key file's name where the builder puts it and the installation keeps it.
inline constexpr const char *kKeyFileName = "sorbek.key";

// The password in the file (its first line, without its line ending), or nullopt with a reason.
std::optional<std::string> readSecretLine(const std::string &path, std::string *error = nullptr);

// Overwrites the bytes of a secret before its memory is released (the optimiser may not drop the writes).
void wipeSecret(std::string &secret);

// Keeps secrets held by this process out of core dumps (and away from debuggers of other users).
void protectProcessSecrets();

} // namespace store
