/*
 * Reads, writes and generates the store password kept in a key file. Both readers rest on
 * readSecretLine(): one hands back the problem as a value, the other calls it and puts the problem
 * into words. Writing goes through a temporary file that is renamed into place.
 */
#include "store/file/keyfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

std::optional<QByteArray> readKeyFile(const QString &path, KeyFileProblem *problem) {
    std::optional<std::string> line = readSecretLine(QFile::encodeName(path).toStdString(), problem);
    if (!line)
        return std::nullopt;
    QByteArray password(line->data(), qsizetype(line->size()));
    // Once copied, the first buffer is wiped; the returned copy is the caller's to wipe.
    wipeSecret(*line);
    return password;
}

std::optional<QByteArray> readKeyFile(const QString &path, QString *error) {
    KeyFileProblem problem;
    std::optional<QByteArray> password = readKeyFile(path, &problem);
    if (!password && error)
        *error =
            QString::fromStdString(describeKeyFileProblem(problem, QFile::encodeName(path).toStdString()));
    return password;
}

bool writeKeyFile(const QString &path, const QByteArray &password, QString *error) {
    // Created 0600 from the first byte on (O_EXCL on a fresh name), then renamed over the old file, so the
    // secret is never readable by others and a crash never leaves a half-written key.
    const QByteArray target = QFile::encodeName(path);
    // Lies in the target's directory, so the rename stays within one file system; the process id
    // keeps two writers apart.
    const QByteArray temporary = target + ".tmp-" + QByteArray::number(::getpid());
    auto failed = [&](const char *what) {
        // The message is built before unlink(), which may change errno.
        if (error)
            *error = QStringLiteral("cannot write the key file %1: %2 (%3)")
                         .arg(path, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temporary.constData());
        return false;
    };
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return failed("create");
    const QByteArray content = password + '\n';
    // A short write counts as a failure, and fsync() comes before the rename so that the new name
    // never precedes its content on disk.
    const bool written =
        ::write(fd, content.constData(), size_t(content.size())) == content.size() && ::fsync(fd) == 0;
    // close() stands first so that it runs even after a failed write.
    if (::close(fd) != 0 || !written)
        return failed("write");
    if (::rename(temporary.constData(), target.constData()) != 0)
        return failed("rename");
    return true;
}

QByteArray generatePassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Leaves out the terminating zero: 62 characters, so bounded() gives 0 to 61.
    constexpr quint32 kSize = sizeof(kAlphabet) - 1;
    QByteArray password;
    password.reserve(kPasswordLength);
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < kPasswordLength; ++i)
        password.append(kAlphabet[rng->bounded(kSize)]);
    return password;
}

} // namespace store
