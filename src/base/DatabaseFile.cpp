/*
 * Tells database files apart by their first bytes: SQLite by its 16-byte header, including the
 * trailing zero byte, and Access by one of two 15-byte names starting at byte 4 of the first 20.
 */
#include "base/DatabaseFile.h"

#include <QByteArray>
#include <QFile>

namespace velthorn {

namespace {
QByteArray Head(const QString& path, int size) {
    QFile file(path);
    // A file that cannot be opened gives no bytes, so both checks return false for it.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(size);
}
}  // namespace

bool IsSqliteFile(const QString& path) {
    return Head(path, 16) == QByteArray("SQLite format 3\0", 16);
}

bool IsAccessFile(const QString& path) {
    const QByteArray head = Head(path, 20);
    if (head.size() < 20) return false;
    const QByteArray signature = head.mid(4, 15);
    return signature == "Standard Jet DB" || signature == "Standard ACE DB";
}

}  // namespace velthorn
