// A private PostgreSQL server for a test: initdb into a temporary directory, the server on a Unix socket in
// that directory only (no TCP), stopped and removed with the object. When the test runs as root, the server
// runs as the unprivileged user `nobody` (the server refuses root), which then owns the directory. The
// superuser "admin" connects without a password; every other role logs in with its password (scram), which
// the tests hand over through a password file as users do.
#pragma once

#include <QString>
#include <QTemporaryDir>

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Whether Debian's server binaries are installed (a test skips only when they are not).
    static bool binariesPresent();
    // Whether the server is up; else why it did not start.
    bool isRunning() const { return m_running; }
    const QString &failure() const { return m_failure; }

    // A connection string to the database as the role (no password in it).
    QString conninfo(const QString &database = QStringLiteral("sorbek"),
                     const QString &role = QStringLiteral("admin")) const;
    QString socketDirectory() const { return m_dir.path(); }

    // Runs SQL as the superuser through psql; returns its output, or a null string on failure (then
    // failure() tells why).
    QString psql(const QString &sql, const QString &database = QStringLiteral("sorbek"));

    // Writes a password file with these lines (host:port:db:user:password) for PGPASSFILE and returns its
    // path.
    QString writePasswordFile(const QString &name, const QStringList &lines);

    bool stop();
    bool start();

private:
    bool run(const QStringList &command, QString *output = nullptr);
    QString binary(const char *name) const;

    QTemporaryDir m_dir;
    bool m_asNobody = false;
    bool m_running = false;
    QString m_failure;
};
