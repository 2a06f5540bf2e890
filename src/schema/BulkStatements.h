#pragma once
// The statements of the bulk engine, one builder per statement form. The bulk engine stages the
// rows it works on in work tables of the connection's own (temporary tables) and merges them into
// the product database with set-based statements. The few differences between the systems it
// runs on (temporary tables, column types, how many rows one insert may carry) are the dialect's.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "schema/Dialect.h"
#include "schema/Layouts.h"

namespace velthorn::schema::bulk {

// The column types of a work table's definition.
// Key: an identifying number given by the engine; Seq: one the table counts up in insertion order.
enum class WorkType { Int, Key, Seq, Text, Amount };
struct WorkColumn {
    const char* name;
    WorkType type;
};
// The work tables: their columns, in order.
const std::vector<WorkColumn>& CallColumns();    // vt_calls: one row per part looked up
const std::vector<WorkColumn>& MatchColumns();   // vt_match: a call and a part row it found
const std::vector<WorkColumn>& WinnerColumns();  // vt_win: the call whose value a part keeps
const std::vector<WorkColumn>& StagedColumns();  // vt_staged: the staged parts in their order
const std::vector<WorkColumn>& KeyColumns();     // vt_keys: numbers to look up
const std::vector<WorkColumn>& IdColumns();      // vt_ids: identifiers to read rows of
const std::vector<WorkColumn>& CheckColumns();   // vt_check: numbers of list rows to check

QString DropWork(const Dialect& dialect, const char* table);
// An index of a work table on one of its columns (the statements that look rows up by it would
// otherwise read the whole table for every row).
QString IndexWork(const Dialect& dialect, const char* table, const char* column);
QString CreateWork(const Dialect& dialect, const char* table,
                   const std::vector<WorkColumn>& columns);
QString ClearWork(const Dialect& dialect, const char* table);

// --- the transfer: calls, the part rows they find, and what each part keeps
// Every part row of the brand a call finds: by its kind code and number (or find number), or by
// the number alone where the call has no kind code.
QString InsertMatches(const Dialect& dialect, int32_t brandId, bool byFind);
// The first call that found a row whose UpRec or PartID cannot be read; null when none.
QString SelectFirstUnreadableMatch(const Dialect& dialect);
QString DeleteCallsFrom(const Dialect& dialect, const char* table, int64_t ord);
// How many unprotected part rows the calls of the list row whose own call is `ord` found.
QString SelectUnprotectedMatchesOfRow(const Dialect& dialect, int64_t ord);
// The groups of columns a call writes together: its descriptive call columns (protected rows
// keep theirs) and, last, the prices (an empty name), which every row found takes.
const std::vector<QString>& WinnerGroups();
// A table column set from a call column of a group's winner.
struct WinnerAssignment {
    QString group;  // a name of WinnerGroups()
    QString column;
    QString callColumn;
};
// Per part row found, the last call of each group that writes it (null where none does), and
// the values of the assignments' call columns from their groups' winners, in one pass (a call
// column belongs to one group).
QString InsertWinners(const Dialect& dialect, const std::vector<WinnerAssignment>& assignments);
// Sets the columns of the rows the winners name from the values they carry, where a row does not
// hold those values already; `keyColumn` is PartID or AltID; brandId 0 means no BrandID filter.
QString UpdateFromWinners(const Dialect& dialect, const QString& table, const QString& keyColumn,
                          const std::vector<WinnerAssignment>& assignments, int32_t brandId);
QString SelectMatchCounts(const Dialect& dialect);
// The calls that found nothing, staged for adding, in the order they were made.
QString StageUnmatched(const Dialect& dialect, int32_t brandId);

// Rows of a work table, a part table, the alternate-price table, the group and factory-link
// tables and the second pass's table are inserted by one builder: schema::InsertValues
// (BoundStatement.h). A group or factory-link row is {0, PartID, AltID or FacID}.

// --- adding the staged parts
QString CopyStaged(const Dialect& dialect, int32_t brandId);
QString SelectStagedCount(const Dialect& dialect);
QString SelectStaged(const Dialect& dialect, int64_t afterSeq, int64_t lastSeq);
// The first part row of each key: the smallest identifier among the rows it finds.
QString SelectFirstParts(const Dialect& dialect, int32_t brandId, bool byFind);
// The group rows of the identifiers, each with whether its alternate is a part.
QString SelectGroupRowsOf(const Dialect& dialect, int32_t brandId);
// The factory links of the identifiers that name a factory.
QString SelectFactoryLinksOf(const Dialect& dialect, int32_t brandId);
QString DeletePoolIds(const QString& series, const std::vector<int32_t>& ids);
// The staged rows that the staged parts before `seq` (in the order they are taken) took away: a
// number's rows of its kind code, or all of the number's rows where the kind code is empty.
// (When every staged part was added, all of the brand's staged rows go at once.)
QString DeleteStagedRowsBefore(const Dialect& dialect, int32_t brandId, int64_t seq);
QString DeleteGroupRowsOf(int32_t brandId, const std::vector<int32_t>& partIds);
QString DeleteFactoryLinksOf(int32_t brandId, const std::vector<int32_t>& partIds);

// --- the checks
// Each number staged for checking (by the order of its list row) with the prices stored for its
// part (the part's first row), in that order; Found is null where the part is missing.
QString SelectStoredForChecks(const Dialect& dialect, int32_t brandId, const PriceColumns& prices,
                              bool byFind);

// --- the reorganisation of the groups
// The group rows of the brand whose alternate is a part, and the parts' factory links.
QString SelectExistingGroupRows(int32_t brandId);
QString SelectAllFactoryLinks(int32_t brandId);
// The work list in identifier order: the order an embedded file gives it anyway, and one a
// server's physical order of the rows cannot change.
QString SelectWorkListInOrder();
QString DeleteGroupRowsOfParts(int32_t brandId);
QString DeleteFactoryLinksOfParts(int32_t brandId);

}  // namespace velthorn::schema::bulk
