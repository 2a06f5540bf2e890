#pragma once
// What kind of database a file is, told from its first bytes.
#include <QString>

namespace velthorn {

// The file starts as a SQLite database ("SQLite format 3").
bool IsSqliteFile(const QString& path);
// The file starts as an Access (Jet/ACE) database.
bool IsAccessFile(const QString& path);

}  // namespace velthorn
