// The server suites in the Windows build: no PostgreSQL server of the tests' own can be started
// from a Windows test process; the Windows build's server path is checked by
// scripts/windows-check.sh against a server started on the host.
#include <stdexcept>

#include "support/Servers.h"

namespace velthorn::test {

namespace {
const char* const kWhy =
    "no PostgreSQL test server in the Windows build (scripts/windows-check.sh runs the server "
    "path of velthorn.exe against one)";
}

QString PostgresServer::Unavailable() {
    return QString::fromLatin1(kWhy);
}
PostgresServer::PostgresServer() {
    throw std::runtime_error(kWhy);
}
PostgresServer::~PostgresServer() = default;
void PostgresServer::CreateDatabase(const QString&) {}
void PostgresServer::StopNow() {}
QString PostgresServer::OdbcString(const QString&) const {
    return QString();
}
QString PostgresServer::Tool(const QString&) const {
    return QString();
}
void PostgresServer::RunAsServerUser(const QString&, const QStringList&) const {}

OdbcRegistration::OdbcRegistration(const QString&, const QString&) {}
OdbcRegistration::~OdbcRegistration() = default;
QString OdbcRegistration::PostgresDriver() {
    return QString();
}
QString OdbcRegistration::SqliteDriver() {
    return QString();
}
QString OdbcRegistration::SqliteDriverUnavailable() {
    return QString::fromLatin1(kWhy);
}

}  // namespace velthorn::test
