/*
 * Builds the connection strings the program opens, reads values out of any connection string,
 * masks passwords in text, and decides which Qt driver reaches a string. The builders pass user
 * values through OdbcValue or OleDbValue so a ';' or a brace cannot split them. Pairs is the one
 * parser behind ValueOf and MaskPasswords, and it reads the same braces and quotes the builders
 * write. ResolveTarget reads a string through ValueOf and rewrites or redirects it.
 */
#include "sql/ConnectionKinds.h"

#include <QFileInfo>
#include <QStringList>
#include <vector>

#include "base/Error.h"
#include "base/Text.h"

namespace velthorn::sql {

bool EndsInAccdb(const QString& path) {
    // The test is case-sensitive and needs no dot: "x.ACCDB" gives false and "dataaccdb" gives
    // true. Blanks at the ends are trimmed first.
    return TrimBlanks(path).right(5) == QStringLiteral("accdb");
}

namespace {
// Both prefixes end in "dbq=", so the caller appends the wrapped file path directly.
QString AccessDriver(bool accdbDriver) {
    return accdbDriver ? QStringLiteral("driver={Microsoft Access Driver (*.mdb, *.accdb)};dbq=")
                       : QStringLiteral("driver={Microsoft Access Driver (*.mdb)};dbq=");
}
}  // namespace

QString OdbcValue(const QString& value) {
    // Only ';' and braces force wrapping. For example, "a;b}" doubles its '}' to "a;b}}" and is
    // braced as "{a;b}}}". Any other value, blanks included, passes as it is.
    const bool braced = value.contains(u';') || value.contains(u'{') || value.contains(u'}');
    if (!braced) return value;
    QString inner = value;
    inner.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

QString OleDbValue(const QString& value) {
    // Leading blanks are ignored when looking for a starting quote, but the wrapped result keeps
    // them. For example, pa"ss; becomes "pa""ss;". A value that starts with a single quote is also
    // wrapped in double quotes.
    const bool quoted = value.contains(u';') || value.trimmed().startsWith(u'"') ||
                        value.trimmed().startsWith(u'\'');
    if (!quoted) return value;
    QString inner = value;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString PriceListConnectionString(const QString& priceListPath, bool accdbDriver) {
    // The fixed price-list password is appended as it stands, unlike the path, which is trimmed
    // and wrapped.
    return AccessDriver(accdbDriver) + OdbcValue(TrimBlanks(priceListPath)) +
           ";UID=admin;PWD=" + kPriceListPassword;
}

QString AccessConnectionString(const QString& dataPath, bool accdbDriver, const QString& password) {
    return AccessDriver(accdbDriver) + OdbcValue(TrimBlanks(dataPath)) +
           ";UID=admin;PWD=" + OdbcValue(password);
}

QString SqlServerConnectionString(const QString& server, const QString& uid, const QString& pwd,
                                  const QString& database) {
    return "driver={SQL Server};server=" + OdbcValue(server) + ";uid=" + OdbcValue(uid) +
           ";pwd=" + OdbcValue(pwd) + ";database=" + OdbcValue(database) + ";";
}

QString SqlOleDbConnectionString(const QString& server, const QString& database, const QString& uid,
                                 const QString& pwd) {
    return "Provider=sqloledb;Data Source=" + OleDbValue(server) +
           ";Initial Catalog=" + OleDbValue(database) + ";User Id=" + OleDbValue(uid) +
           ";Password=" + OleDbValue(pwd) + ";";
}

namespace {

// One key=value pair of a connection string: the key, and where its value starts and ends.
struct Pair {
    QString key;
    qsizetype valueStart, valueEnd;
};

// The pairs in order. A value may be braced ({...}, '}}' inside) or, in OLE DB strings, quoted
// ("..." or '...', the quote doubled inside); a ';' inside it does not end it.
std::vector<Pair> Pairs(const QString& text) {
    std::vector<Pair> pairs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // For "a=1;pwd={x;y};b" the loop yields a with value range 2..3 and pwd with range 8..13,
    // braces included. It then stops at "b", which has no '='. A range keeps blanks and braces or
    // quotes; Unwrapped takes them off later.
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semicolon = text.indexOf(u';', i);
        if (eq < 0) break;
        // A ';' before the next '=' marks a part with no value, which is skipped, as in
        // "Open;driver=x".
        if (semicolon >= 0 && semicolon < eq) {  // a part without a value
            i = semicolon + 1;
            continue;
        }
        qsizetype j = eq + 1;
        while (j < n && text.at(j) == u' ')
            ++j;
        const QChar open = j < n ? text.at(j) : QChar();
        if (open == u'{' || open == u'"' || open == u'\'') {
            const QChar close = open == u'{' ? QChar(u'}') : open;
            for (++j; j < n; ++j) {
                if (text.at(j) != close) continue;
                // A doubled closing character is an escaped one inside the value. A single one
                // ends the value, and j moves past it. An unclosed value runs to the end of the
                // text.
                if (j + 1 < n && text.at(j + 1) == close) {
                    ++j;
                    continue;
                }
                ++j;
                break;
            }
        }
        const qsizetype end = text.indexOf(u';', j);
        pairs.push_back({text.mid(i, eq - i).trimmed(), eq + 1, end < 0 ? n : end});
        i = end < 0 ? n : end + 1;
    }
    return pairs;
}

// A value with its braces or quotes taken off.
QString Unwrapped(const QString& raw) {
    const QString trimmed = raw.trimmed();
    if (trimmed.size() >= 2) {
        const QChar open = trimmed.front();
        const QChar close = open == u'{' ? QChar(u'}') : open;
        // For example, "{a}}b}" becomes "a}b". A value not wrapped at both ends is returned
        // untouched, outer blanks included.
        if ((open == u'{' || open == u'"' || open == u'\'') && trimmed.back() == close) {
            QString inner = trimmed.mid(1, trimmed.size() - 2);
            inner.replace(QString(2, close), QString(close));
            return inner;
        }
    }
    return raw;
}

}  // namespace

QString ValueOf(const QString& connectionString, const QString& key) {
    for (const Pair& pair : Pairs(connectionString)) {
        // Keys come trimmed from Pairs, so " PWD =x" matches "pwd". The first matching key wins,
        // and a missing key gives a null string.
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0) {
            return Unwrapped(
                connectionString.mid(pair.valueStart, pair.valueEnd - pair.valueStart));
        }
    }
    return QString();
}

QString MaskPasswords(const QString& text) {
    QString masked;
    qsizetype done = 0;
    for (const Pair& pair : Pairs(text)) {
        // An event may put a word before the string ("Open driver=...").
        const QString key = pair.key.section(u' ', -1);
        if (key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) != 0 &&
            key.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        // Everything from just after '=' to the end of the value is replaced, braces and quotes
        // too. For example, "UID=admin;PWD={a;b}" becomes "UID=admin;PWD=********".
        masked += text.mid(done, pair.valueStart - done) + QStringLiteral("********");
        done = pair.valueEnd;
    }
    return masked + text.mid(done);
}

OpenTarget ResolveTarget(const QString& connectionString) {
    if (ValueOf(connectionString, "Provider").trimmed().compare("sqloledb", Qt::CaseInsensitive) ==
        0) {
        // No OLE DB here: the same server, database, login and password through ODBC.
        return {Driver::Odbc,
                SqlServerConnectionString(ValueOf(connectionString, "Data Source"),
                                          ValueOf(connectionString, "User Id"),
                                          ValueOf(connectionString, "Password"),
                                          ValueOf(connectionString, "Initial Catalog")),
                true};
    }
    const QString driver = ValueOf(connectionString, "driver");
    if (driver.contains(QStringLiteral("Microsoft Access Driver"), Qt::CaseInsensitive)) {
        const QString path = ValueOf(connectionString, "dbq");
        const QFileInfo info(path);
        // The existence check comes before the content is sniffed, so a missing path and a
        // directory both raise the not-found message.
        if (!info.exists() || !info.isFile()) {
            throw VelthornError(QStringLiteral("database file not found: %1").arg(path));
        }
        // SQLite is tested first. An Access-driver string naming a SQLite file opens on the SQLite
        // driver with just the path, while an Access file keeps the whole string for ODBC.
        if (IsSqliteFile(path)) return {Driver::Sqlite, path, false};
        if (IsAccessFile(path)) return {Driver::Odbc, connectionString, false};
        throw VelthornError(
            QStringLiteral("%1 is not a database file (neither an Access nor a SQLite database)")
                .arg(path));
    }
    // ValueOf has already taken the braces off, so "{SQL Server}" matches. Any other driver string
    // passes through unchanged with the flag off.
    const bool sqlServer = driver.trimmed().compare("SQL Server", Qt::CaseInsensitive) == 0;
    return {Driver::Odbc, connectionString, sqlServer};
}

}  // namespace velthorn::sql
