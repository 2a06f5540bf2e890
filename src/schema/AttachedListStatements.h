#pragma once
// The statements of the bulk engine that read the price list where the product file has it
// attached (two embedded files): a chunk's rows are copied into a work table in list order, and
// the calls and the checks are made from there in a statement each, with the SQL functions of
// merge/bulk/ListFunctions.h doing what SQL alone cannot say. Every builder here is for SQLite.
#include <QString>
#include <cstdint>

#include "schema/Layouts.h"

namespace velthorn::schema::bulk {

// The schema name the price list is attached under.
inline constexpr const char* kListSchema = "vl";

// The file attached read-only, by its URI (SQLite must read URIs: ListFunctions.h says whether).
QString AttachList(const QString& file);
QString DetachList();

// vt_rows: a chunk's rows, numbered from 1 in list order (r), with the columns of `columns`
// exactly as the list holds them (no type, so no value is converted on the way).
QString CreateListRows(const QString& columns);
// Whether the attached list holds the chunk's table (n: 1 or 0).
QString CountChunkTable(int16_t chunk);
QString CopyChunkRows(const QString& columns, int16_t chunk);
// The first row (its r) whose values the functions cannot vouch for: a text that is not plain
// text, a part number or kind code with a hidden character, an empty part number, an amount
// that is not a plain, non-negative number. Null when there is none. `columns`: the columns
// asked about (a list of the list's column names, comma-separated).
QString SelectFirstUnplainRow(const QString& columns);
// The columns the check reads that the transfer does not: a chunk the transfer found plain is
// asked about these only.
QString CheckOnlyColumnList();
// A row of vt_rows under the list's column names.
QString SelectListRow(const QString& columns, int64_t r);

// The calls of every row of vt_rows: its own number, and its replacement and alternate numbers
// where they count; the values as the per-row path makes them (texts trimmed, the search texts,
// the sale price of the first pass). `thaiKey`: the Thai search key is made (null where a name
// is too long for one).
QString InsertCallsFromRows(bool byFind, bool thaiKey);
QString SelectFailedThaiKey();

// The rows of vt_rows after `afterRow`, in list order, that may differ from what the product
// database stores for their part (its first row): the part is missing, or either stored amount
// is not plainly the list's. At most `limit` rows; each with the stored part and amounts.
QString SelectCheckCandidates(int32_t brandId, const PriceColumns& prices, bool byFind,
                              int64_t afterRow, int limit);

}  // namespace velthorn::schema::bulk
