#pragma once
// Identifier allocation: the smallest released identifier of a series, else the counter's next.
// The rule is written once here; NextID sends its statements one identifier at a time, and the
// bulk engine's IdSource applies the same rule to the pool and counter it read once.
#include <QString>
#include <cstdint>
#include <optional>

#include "sql/StatementText.h"

namespace velthorn::db {

// A released identifier can be handed out when it is greater than 0 (no part row can refer to
// another); every copy of it leaves the pool with it.
bool Usable(int32_t released);
// A series without a counter row starts at this identifier.
inline constexpr int32_t kFirstID = 1;
// The counter's next value after `last`, or why there is none (it stands at its end, or below
// 0): refusing keeps every identifier handed out unique.
std::optional<int32_t> NextAfter(int32_t last, const QString& series, QString* why);
// Why a counter that was read could not be moved.
QString CounterChangedByAnotherUser(const QString& series);

// One identifier of the series, by the rule above, through its statements; 0 when none could be
// allocated, with the reason in *failure (the allocation swallows its errors itself).
int32_t NextID(sql::StatementText& statements, sql::Connection& cnData, sql::Recordset& rsData,
               const QString& name, QString* failure);

}  // namespace velthorn::db
