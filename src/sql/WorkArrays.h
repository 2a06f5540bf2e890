#pragma once
// The form's work arrays are filled from a record set the same way every time: made anew with
// entries 0 to their count (one spare entry, as the procedures expect), the rows read into
// entries `first`, first + 1, ... in row order, and the record set closed.
#include <cstdint>
#include <vector>

#include "sql/Recordset.h"

namespace velthorn {

// Returns the count: the record count plus `first`. Entries before `first` are left for the
// caller to set (they start empty).
template <class T, class Read>
int32_t ReadRowsInto(sql::Recordset& rows, std::vector<T>& entries, int32_t first, Read read) {
    const int32_t count = rows.RecordCount() + first;
    entries.assign(static_cast<size_t>(count) + 1, T{});
    for (size_t i = static_cast<size_t>(first); !rows.isEOF(); ++i) {
        entries[i] = read(rows);
        rows.MoveNext();
    }
    rows.Close();
    return count;
}

// A 32-bit identifier column of the current row.
inline auto Int32Column(const char* column) {
    return
        [column](const sql::Recordset& rows) { return rows.Field(QLatin1String(column)).int32(); };
}

}  // namespace velthorn
