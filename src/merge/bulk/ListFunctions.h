#pragma once
// SQL functions for the statements that read an attached price list (AttachedListStatements.h).
// Each is the program's own rule, called from SQL: the find number and the Thai key are the
// functions of keys/, an amount is read as Currency reads it. The checks say "plain" only where
// a row's values are read alike by ReadListRow and by SQL (texts that are valid text without
// control characters, numbers without hidden characters, amounts that are non-negative numbers);
// anything else is left to ReadListRow, which reads it carefully or names what is wrong with it.
struct sqlite3;

namespace velthorn::merge {

// Registers on the connection:
//   vt_plain_text(x), vt_plain_number(x), vt_plain_amount(x)  1 or 0
//   vt_units(x)    an amount in ten-thousandths; null where it is not a plain number
//   vt_amount(x)   an amount as the engine sends it (Currency.h); null where not plain
//   vt_findno(x)   keys::MakeFindNO
//   vt_thaikey(x)  keys::MakeThaiFind; null where the text is too long for a key
// Returns false where SQLite refuses them.
bool RegisterListFunctions(sqlite3* handle);

// Whether the SQLite library reads a file's URI wherever it takes a file name (an ATTACH that
// does not would make a file named as the URI).
bool SqliteReadsUris();
// Whether this build can attach a list at all: functions are registered on the handle Qt opens
// only where Qt and the program share one SQLite library (not in the Windows build), and the
// list is named by its URI.
bool ListsCanBeAttached();
// Whether the connection has the named database attached read-only.
bool AttachedReadOnly(sqlite3* handle, const char* schema);

}  // namespace velthorn::merge
