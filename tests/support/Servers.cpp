/*
 * Runs a throwaway PostgreSQL cluster for tests on Linux and points the ODBC driver manager at a
 * test-only driver list. PostgresServer finds the newest installed binaries, creates a cluster in
 * a fresh /tmp folder and starts it on a Unix socket only. When the tests run as root, every
 * server tool goes through runuser as the postgres user. The expected order is to construct,
 * CreateDatabase, then connect with OdbcString; StopNow is optional, and the destructor stops the
 * server and deletes the folder. OdbcRegistration swaps ODBCSYSINI for its lifetime and restores
 * it afterwards.
 */
#include "support/Servers.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

#include "sql/ConnectionKinds.h"

namespace velthorn::test {

namespace {
// Walks the version folders under /usr/lib/postgresql from last to first in name order and returns
// the bin folder of the first that holds initdb. It returns an empty string when none does, which
// Unavailable reports as PostgreSQL missing.
QString PostgresBin() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + "/bin");
        if (QFileInfo::exists(bin + "/initdb")) return bin;
    }
    return QString();
}

// Both driver libraries are looked up in this one fixed folder.
const char* const kDriverDir = "/usr/lib/x86_64-linux-gnu/odbc/";
}  // namespace

QString OdbcRegistration::PostgresDriver() {
    return QString(kDriverDir) + "psqlodbcw.so";
}
QString OdbcRegistration::SqliteDriver() {
    return QString(kDriverDir) + "libsqlite3odbc.so";
}

// Only the file's presence is checked, not whether it loads.
QString OdbcRegistration::SqliteDriverUnavailable() {
    if (QFileInfo::exists(SqliteDriver())) return QString();
    return QStringLiteral("the SQLite ODBC driver is not installed (libsqliteodbc)");
}

// Checks in order for the server binaries, the ODBC driver, then, under root, runuser, which
// RunAsServerUser needs; the first missing one is the reason given.
QString PostgresServer::Unavailable() {
    if (PostgresBin().isEmpty()) return QStringLiteral("PostgreSQL is not installed (postgresql)");
    if (!QFileInfo::exists(OdbcRegistration::PostgresDriver())) {
        return QStringLiteral("the PostgreSQL ODBC driver is not installed (odbc-postgresql)");
    }
    if (geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty()) {
        return QStringLiteral("running as root without runuser");
    }
    return QString();
}

// Creates a world-accessible folder with mkdtemp and writes a password file for initdb. It then
// runs initdb with scram-sha-256 for user() and pg_ctl start, waiting for readiness.
PostgresServer::PostgresServer() : bin_(PostgresBin()) {
    // A folder every user can enter: the server runs as an ordinary user, the tests maybe as root.
    char pattern[] = "/tmp/velthorn-pg-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no folder for the server");
    dir_ = QString::fromLatin1(pattern);
    // 0x7777 sets every read, write and execute flag in Qt's permission set, so the postgres user
    // can work in a folder root created.
    QFile::setPermissions(dir_, QFile::Permissions(0x7777));
    const QString passwordFile = dir_ + "/password";
    {
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("no password file");
        file.write(password().toUtf8() + "\n");
    }
    // Readable by all, so initdb running as postgres can read it.
    QFile::setPermissions(passwordFile, QFile::Permissions(0x6666));
    RunAsServerUser(Tool("initdb"), {"-D", dir_ + "/data", "-U", user(), "--auth=scram-sha-256",
                                     "--pwfile=" + passwordFile, "-E", "UTF8", "--locale=C"});
    // An empty listen_addresses keeps the server off TCP and the socket goes into dir_. fsync and
    // synchronous commit are off since the data is thrown away.
    RunAsServerUser(Tool("pg_ctl"), {"-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-o",
                                     "-c listen_addresses='' -c unix_socket_directories='" + dir_ +
                                         "' -c fsync=off -c synchronous_commit=off",
                                     "start"});
    // Set only once start has succeeded, so StopNow has nothing to stop after an earlier throw.
    running_ = true;
}

PostgresServer::~PostgresServer() {
    // A destructor must not throw, so a failing stop is swallowed and the folder is removed
    // anyway.
    try {
        StopNow();
    } catch (...) {
    }
    QDir(dir_).removeRecursively();
}

QString PostgresServer::Tool(const QString& name) const {
    return bin_ + "/" + name;
}

// Under root the program runs through runuser as postgres, since initdb and the server refuse
// root; otherwise it runs as the current user. A wait over 60 s, a crash or a non-zero exit throws
// with the tool's error and output.
void PostgresServer::RunAsServerUser(const QString& program, const QStringList& arguments) const {
    QProcess process;
    if (geteuid() == 0) {
        process.start(QStringLiteral("runuser"),
                      QStringList{"-u", "postgres", "--", program} + arguments);
    } else {
        process.start(program, arguments);
    }
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error(
            (program + " failed: " + QString::fromLocal8Bit(process.readAllStandardError()) +
             QString::fromLocal8Bit(process.readAllStandardOutput()))
                .toStdString());
    }
}

// Runs createdb as the current user over the socket in dir_, with the password in PGPASSWORD
// because scram authentication asks for one.
void PostgresServer::CreateDatabase(const QString& name) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PGPASSWORD", password());
    process.setProcessEnvironment(environment);
    process.start(Tool("createdb"), {"-h", dir_, "-U", user(), name});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        throw std::runtime_error(
            ("createdb failed: " + QString::fromLocal8Bit(process.readAllStandardError()))
                .toStdString());
    }
}

void PostgresServer::StopNow() {
    if (!running_) return;
    // Cleared before the stop, so a failure here is not retried by the destructor; immediate mode
    // skips a clean shutdown.
    running_ = false;
    RunAsServerUser(Tool("pg_ctl"), {"-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
}

// dir_ is passed where the host goes.
QString PostgresServer::OdbcString(const QString& database) const {
    return sql::SqlServerConnectionString(dir_, user(), password(), database);
}

// previous_ keeps ODBCSYSINI as it was, null when unset, for the destructor to put back.
OdbcRegistration::OdbcRegistration(const QString& driverLibrary, const QString& traceFile)
    : previous_(qgetenv("ODBCSYSINI")) {
    QFile file(dir_.filePath("odbcinst.ini"));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("no odbcinst.ini");
    QByteArray text;
    // The optional [ODBC] section turns on the driver manager's trace; the [SQL Server] section
    // binds that name to the library.
    if (!traceFile.isEmpty()) text += "[ODBC]\nTrace=Yes\nTraceFile=" + traceFile.toUtf8() + "\n\n";
    text += "[SQL Server]\nDriver=" + driverLibrary.toUtf8() + "\n";
    file.write(text);
    file.close();
    // From here on, the driver manager of this process and of the programs it starts reads this
    // folder's odbcinst.ini.
    qputenv("ODBCSYSINI", dir_.path().toUtf8());
}

OdbcRegistration::~OdbcRegistration() {
    // Restores the environment, unsetting the variable again if there was no earlier value.
    if (previous_.isNull()) {
        qunsetenv("ODBCSYSINI");
    } else {
        qputenv("ODBCSYSINI", previous_);
    }
}

}  // namespace velthorn::test
