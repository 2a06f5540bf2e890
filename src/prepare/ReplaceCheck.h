#pragma once
// A new price list replaces only an earlier prepared price list: never a product database, nor
// any other file that happens to have the name.
#include <QString>

namespace velthorn::prepare {

// Raises, saying what the file is, unless nothing is at the path or the file is a SQLite database
// with a PriceList_Count table and no System table (every product database has one), and no
// program is writing it (it has no -wal or -journal file beside it).
void RequireReplaceable(const QString& path);

}  // namespace velthorn::prepare
