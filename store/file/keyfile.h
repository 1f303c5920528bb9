// The installation's store password, kept in a key file readable by its owner only. Created by the builder,
// read by the program and the tools; the password never appears in any message these functions produce.
#pragma once

#include "store/core/secretfile.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace store {

inline constexpr int kPasswordLength = 16;

// The password in the file (its first line), or nullopt with a reason that names the file, not its content.
std::optional<QByteArray> readKeyFile(const QString &path, QString *error = nullptr);
// The same with the problem itself, for a caller that words it in its own language.
std::optional<QByteArray> readKeyFile(const QString &path, KeyFileProblem *problem);

// Writes the file atomically with owner-only permissions (0600). False with a reason on failure.
bool writeKeyFile(const QString &path, const QByteArray &password, QString *error = nullptr);

// A fresh random password of kPasswordLength letters and digits from the system's secure generator.
QByteArray generatePassword();

} // namespace store
