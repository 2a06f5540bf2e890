#pragma once
// Access price lists on machines without an Access driver: every table of an Access file (.mdb,
// .accdb) copied into a new SQLite file through mdbtools' library, which the run then opens like
// any embedded database. Texts arrive as UTF-8, amounts exactly.
#include <QString>
#include <QStringList>
#include <functional>

namespace velthorn::importer {

struct ImportedTable {
    QString name;
    qint64 rows = 0;
};

// Every table of the Access file into the new SQLite file, written under a working name and put
// in place when complete. Raises when the Access file cannot be read (damaged, cut short) or the
// SQLite file exists already or cannot be written; nothing is left under either name then.
QList<ImportedTable> ImportAccess(const QString& accessFile, const QString& sqliteFile);

// The copy itself, into a file that must not exist; removed again when the copy fails.
// `alive` is called once the file's table list is read and then every thousand rows, so that a
// watcher can tell a reader at work from one stuck on damaged data.
QList<ImportedTable> CopyTables(const QString& accessFile, const QString& sqliteFile,
                                const std::function<void()>& alive = {});
// The working name of a copy, and putting a complete copy in place under its real name.
QString WorkingName(const QString& sqliteFile);
void PutInPlace(const QString& part, const QString& sqliteFile);

}  // namespace velthorn::importer
