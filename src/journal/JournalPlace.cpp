/*
 * Derives where a journal lives. For a product file it sits beside the file's real path. For a
 * server's database it sits in a folder taken from the environment variable or from the user's
 * generic data location, with a name built from the escaped server and database names.
 */
#include "journal/JournalPlace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velthorn::journal {

QString JournalOfFile(const QString& productFile) {
    const QFileInfo info(productFile);
    // canonicalFilePath resolves links only for a file that exists. For a file not yet made, the
    // absolute path is used as given.
    const QString real = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return real + kJournalSuffix;
}

QString SafeFileName(const QString& text) {
    QString safe;
    for (const char byte : text.toLower().toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            (c == '.' && !safe.isEmpty())) {
            safe += QLatin1Char(static_cast<char>(c));
        } else {
            // Each byte of a multi-byte UTF-8 character is escaped separately. For example, a
            // space becomes "%20".
            safe += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return safe;
}

QString JournalOfServer(const QString& server, const QString& database) {
    QString folder = qEnvironmentVariable(kJournalDirVariable);
    if (folder.isEmpty()) {
        // The window and the commands name the application apart ("Velthorn", "velthorn"):
        // the folder is named here, so that both find the same journal.
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/velthorn/journals");
    }
    // Surrounding spaces are dropped first. For example, server " Host " and database "Shop" give
    // "host--shop.velthorn-log".
    return QDir(folder).filePath(SafeFileName(server.trimmed()) + QStringLiteral("--") +
                                 SafeFileName(database.trimmed()) + kJournalSuffix);
}

}  // namespace velthorn::journal
