/*
 * Sets up and drives a throwaway database cluster through PostgreSQL's own command-line tools. The
 * constructor goes from ownership through initdb, configuration and start to creating the
 * database, and returns at the first step that fails, with the reason in m_failure. Server
 * commands pass through run(), which switches user once m_asNobody is set, while psql() starts its
 * process directly as the current user. A test may call stop() and start() in turn, as both work
 * on the same data directory.
 */
#include "tests/support/pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {
const char *const kBinDir = "/usr/lib/postgresql/15/bin/";
// Without TCP the port only forms part of the socket's file name, so servers in different
// directories do not clash.
const char *const kPort = "5432";

// Local connections: the superuser by its Unix identity's trust, everyone else by password.
const char *const kHba = "local all admin trust\n"
                         "local all all scram-sha-256\n";
} // namespace

bool PgServer::binariesPresent() {
    return QFile::exists(QString::fromLatin1(kBinDir) + QStringLiteral("initdb")) &&
           QFile::exists(QString::fromLatin1(kBinDir) + QStringLiteral("pg_ctl"));
}

QString PgServer::binary(const char *name) const {
    return QString::fromLatin1(kBinDir) + QString::fromLatin1(name);
}

bool PgServer::run(const QStringList &command, QString *output) {
    QStringList full = command;
    QString program = full.takeFirst();
    // The prefix is built back to front: "pg_ctl -D x" becomes "runuser -u nobody -- pg_ctl -D x".
    // The double dash keeps runuser from taking the command's options as its own.
    if (m_asNobody) {
        full.prepend(program);
        full.prepend(QStringLiteral("--"));
        full.prepend(QStringLiteral("nobody"));
        full.prepend(QStringLiteral("-u"));
        program = QStringLiteral("/usr/sbin/runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server's user can enter this directory, which need not hold for the one the test was
    // started in.
    process.setWorkingDirectory(m_dir.path());
    process.start(program, full);
    if (!process.waitForFinished(120000)) {
        m_failure = program + QStringLiteral(" did not finish");
        process.kill();
        process.waitForFinished();
        return false;
    }
    const QString out = QString::fromUtf8(process.readAll());
    if (output)
        *output = out;
    // The exit code means nothing after a crash, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_failure = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + out;
        return false;
    }
    return true;
}

PgServer::PgServer() : m_dir(QDir::tempPath() + QStringLiteral("/sorbek-pg-XXXXXX")) {
    if (!binariesPresent() || !m_dir.isValid()) {
        m_failure = QStringLiteral("no server binaries or no temporary directory");
        return;
    }
    if (::geteuid() == 0) {
        // Only root may give the directory away, so this runs before m_asNobody is set.
        // QTemporaryDir lets just the owner in, and without the change nobody could not create the
        // cluster there.
        if (!run({QStringLiteral("/bin/chown"), QStringLiteral("nobody:nogroup"), m_dir.path()}))
            return;
        m_asNobody = true; // from here on every server command runs as nobody
    }
    const QString data = m_dir.path() + QStringLiteral("/data");
    // The trust setting given here lasts only until pg_hba.conf is overwritten below, before the
    // server first starts.
    if (!run({binary("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("admin"),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
        return;
    // The hba file belongs to the server's user; written through the server user's shell.
    if (!run({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
              QStringLiteral("printf '%s' \"$1\" > \"$2\"/pg_hba.conf && printf '%s\\n' \"$3\" >> "
                             "\"$2\"/postgresql.conf"),
              QStringLiteral("sh"), QString::fromLatin1(kHba), data,
              QStringLiteral(
                  "fsync = off\nmax_connections = 120\nshared_buffers = 128MB\nlc_messages = 'C'")}))
        return;
    if (!start())
        return;
    // The connection goes to the built-in postgres database, because sorbek does not exist yet.
    if (psql(QStringLiteral("CREATE DATABASE sorbek"), QStringLiteral("postgres")).isNull())
        return;
}

PgServer::~PgServer() {
    // The members are destroyed after this body, and m_dir removes the directory with them, so the
    // server has to be down by then.
    if (m_running)
        stop();
}

bool PgServer::start() {
    const QString data = m_dir.path() + QStringLiteral("/data");
    // With -w the call returns once the server is ready, so a connection can follow at once. The
    // server's own output goes to the log file, not into the pipe that run() reads.
    m_running =
        run({binary("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-l"),
             m_dir.path() + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-o"),
             QStringLiteral("-k %1 -c listen_addresses='' -p %2").arg(m_dir.path(), QLatin1String(kPort)),
             QStringLiteral("start")});
    return m_running;
}

bool PgServer::stop() {
    const QString data = m_dir.path() + QStringLiteral("/data");
    // Fast mode cuts off clients that are still connected instead of waiting for them to leave.
    const bool stopped = run({binary("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-m"),
                              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // After a failed stop the flag stays set, so the destructor tries again.
    if (stopped)
        m_running = false;
    return stopped;
}

QString PgServer::conninfo(const QString &database, const QString &role) const {
    // A host that begins with a slash is taken by libpq as the directory of the Unix socket.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 connect_timeout=5")
        .arg(m_dir.path(), QLatin1String(kPort), database, role);
}

QString PgServer::psql(const QString &sql, const QString &database) {
    QString output;
    // psql runs as this process's user; the superuser is trusted on the socket whoever connects.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -X ignores the user's psqlrc, and -A with -t leaves bare values: "SELECT 1" returns "1" and
    // a line feed.
    process.start(binary("psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                   conninfo(database), QStringLiteral("-c"), sql});
    process.waitForFinished(120000);
    output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_failure = QStringLiteral("psql: ") + output;
        return QString();
    }
    // A null string means failure, so a statement that succeeds and prints nothing must return an
    // empty string that is not null.
    return output.isNull() ? QStringLiteral("") : output;
}

QString PgServer::writePasswordFile(const QString &name, const QStringList &lines) {
    const QString path = m_dir.path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        // libpq ignores a password file that group or others can access.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return path;
}
