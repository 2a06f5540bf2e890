// The reorganisation of the brand's groups in one pass: the work list, the group rows and the
// factory links are read once, the groups are worked out in memory (GroupRebuild), and every
// part's rows are written anew in one transaction.
#include <unordered_map>

#include "base/Error.h"
#include "merge/bulk/Bulk.h"
#include "merge/bulk/GroupRebuild.h"
#include "schema/BoundStatement.h"
#include "schema/BulkStatements.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "sql/Recordset.h"
#include "sql/TransactionGuard.h"

namespace velthorn::merge {

namespace bulk = schema::bulk;

namespace {
// Each part's values of a two-column read; a table that cannot be read counts as no rows, as
// when one part's group or factory links are read.
template <class Open>
std::unordered_map<int32_t, std::vector<int32_t>> ReadLinks(Open open, const char* column) {
    std::unordered_map<int32_t, std::vector<int32_t>> links;
    try {
        sql::Recordset rows;
        open(rows);
        for (; !rows.isEOF(); rows.MoveNext()) {
            links[rows.Field(QStringLiteral("PartID")).int32()].push_back(
                rows.Field(QLatin1String(column)).int32());
        }
        rows.Close();
    } catch (const VelthornError&) {
        links.clear();
    }
    return links;
}
}  // namespace

void Bulk::RebuildAltGroups() {
    namespace product = schema::product;
    const int32_t b = ctx_.lngBrandID;
    sql::Connection& cnData = *ctx_.cnData;
    ctx_.progress.Show(Stage::Regrouping);
    ctx_.progress.Pump();
    ExecuteSql(cnData, product::ClearWorkList());
    ExecuteSql(cnData, product::DeleteGroupRows(b, 0));
    ExecuteSql(cnData, product::FillWorkList(b));
    ExecuteSql(cnData, product::DeleteInvalidWorkListEntries());

    std::vector<int32_t> workList;
    {
        sql::Recordset parts;
        OpenSql(parts, cnData, bulk::SelectWorkListInOrder());
        for (; !parts.isEOF(); parts.MoveNext())
            workList.push_back(parts.Field(QStringLiteral("PartID")).int32());
        parts.Close();
    }
    const auto alternates = ReadLinks(
        [&](sql::Recordset& rows) { OpenSql(rows, cnData, bulk::SelectExistingGroupRows(b)); },
        "AltID");
    const auto factories = ReadLinks(
        [&](sql::Recordset& rows) { OpenSql(rows, cnData, bulk::SelectAllFactoryLinks(b)); },
        "FacID");
    const RebuiltGroups rebuilt = RebuildGroups(workList, alternates, factories);
    ctx_.progress.Pump();

    sql::TransactionGuard rewrite(cnData);
    ExecuteSql(cnData, bulk::DeleteGroupRowsOfParts(b));
    ExecuteSql(cnData, bulk::DeleteFactoryLinksOfParts(b));
    const size_t perInsert = static_cast<size_t>(RowsPerInsert(3));
    // A group or factory-link row: {0, the part, its alternate or factory}.
    const auto links = [](const std::vector<std::pair<int32_t, int32_t>>& pairs) {
        std::vector<QVariantList> rows;
        rows.reserve(pairs.size());
        for (const auto& [part, other] : pairs)
            rows.push_back({qint64{0}, qint64{part}, qint64{other}});
        return rows;
    };
    InPieces(links(rebuilt.groupRows), perInsert, [&](const std::vector<QVariantList>& piece) {
        cnData.Execute(schema::InsertValues(schema::AltG(b), piece));
        ctx_.progress.ShowPart(piece.back()[1].toString());
        ctx_.progress.Pump();
    });
    InPieces(links(rebuilt.factoryRows), perInsert, [&](const std::vector<QVariantList>& piece) {
        cnData.Execute(schema::InsertValues(schema::FacD(b), piece));
    });
    ExecuteSql(cnData, product::ClearWorkList());
    rewrite.Commit();
    ctx_.counts.groupsRewritten += rebuilt.groups;
}

}  // namespace velthorn::merge
