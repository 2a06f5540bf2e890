#pragma once
// The product database's schema version and a brand's identifier.
#include <QString>
#include <cstdint>
#include <optional>

#include "sql/StatementText.h"

namespace velthorn::db {

// The version text System.Ver holds, trimmed; nothing when the table has no row. Raises on a
// null (the record set is then closed by the failure path).
std::optional<QString> ReadVersion(sql::StatementText& statements, sql::Connection& cnData,
                                   sql::Recordset& rsData);

// The brand's identifier: by its name, then its name with "_U", then, for UD_VOLVO, UD's; 0
// when none is found.
int32_t FindBrandID(sql::StatementText& statements, sql::Connection& cnData, sql::Recordset& rsData,
                    const QString& brand);

}  // namespace velthorn::db
