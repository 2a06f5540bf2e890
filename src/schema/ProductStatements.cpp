/*
 * Builds the statement texts sent to the product database, in the groups the header shows. These
 * cover version and brand reads, identifier counters, part lookups, updates of existing parts, the
 * PriceList staging table, new part rows, group and factory-link tables, and the AltGX work list.
 * Each builder only concatenates text: texts pass through Quote, whole numbers through Num and
 * amounts through Amount. Most per-brand table names come from Pta, Alt, AltG and FacD. No builder
 * runs anything, so the order of statements is the caller's.
 */
#include "schema/ProductStatements.h"

#include "schema/SqlValues.h"
#include "schema/TableNames.h"

namespace velthorn::schema::product {

// --- version, brand, identifiers

QString SelectVersion() {
    return QStringLiteral("Select ") + "Ver " + "From " + "System ";
}

QString SelectBrandID(const QString& brandName) {
    return QStringLiteral("Select ") + "BrandID " + "From " + "Brand " +
           "Where BrandName = " + Quote(brandName);
}

QString SelectOldID(const QString& series) {
    // Ordered so the lowest OldID of the series is read first; DeleteOldID removes one such value
    // by series and id.
    return "Select OldID From OldID Where NameID = " + Quote(series) + " Order By OldID";
}

QString DeleteOldID(const QString& series, int32_t id) {
    return "Delete From OldID Where NameID = " + Quote(series) + " And OldID = " + Num(id);
}

QString SelectLastID(const QString& series) {
    return "Select NameID, LastID From LastID Where NameID = " + Quote(series);
}

QString InsertLastID(const QString& series, int32_t value) {
    return "Insert Into LastID (NameID, LastID) Values( " + Quote(series) + ", " + Num(value) +
           " )";
}

QString UpdateLastID(const QString& series, int32_t value, int32_t previous) {
    // The test on the previous value makes the statement change no row if the counter no longer
    // holds it. Example: value 101 and previous 100 update nothing when LastID is already 101.
    return "Update LastID Set LastID = " + Num(value) + " Where NameID = " + Quote(series) +
           " And LastID = " + Num(previous);
}

// --- part lookups

QString KeyCondition(const PartKey& key) {
    // With byFind the value is compared with FPartNO, so it must then be the find number, not the
    // number.
    const QString column = key.byFind ? QStringLiteral("FPartNO") : QStringLiteral("PartNO");
    QString condition;
    // Kind joins only when not empty. Example: kind 'A' and value '123' give Kind = 'A' And PartNO
    // = '123'; an empty kind gives PartNO = '123' alone.
    if (!key.kind.isEmpty()) condition = "Kind = " + Quote(key.kind) + " And ";
    return condition + column + " = " + Quote(key.value);
}

QString SelectMatches(int32_t brandId, const PartKey& key) {
    return "Select UpRec, PartID From " + Pta(brandId) + " Where " + KeyCondition(key);
}

QString SelectPartID(int32_t brandId, const PartKey& key) {
    return "Select PartID From " + Pta(brandId) + " Where " + KeyCondition(key);
}

QString SelectStoredPrices(int32_t brandId, const PriceColumns& columns, const PartKey& key) {
    // The column names come from the layout's price pair and are written unquoted, choosing
    // between Price1/Sale1 and Price/Sale.
    return "Select " + columns.price + ", " + columns.sale + " From " + Pta(brandId) + " Where " +
           KeyCondition(key);
}

// --- updates of existing parts

QString UpdatePart(int32_t brandId, int32_t partId, const Assignments& set) {
    QString list;
    for (const auto& [column, value] : set) {
        if (!list.isEmpty()) list += ", ";
        // Each value is spliced in unchanged, so it must already be statement text; columns keep
        // the order of the list.
        list += column + " = " + value;
    }
    return "Update " + Pta(brandId) + " Set " + list + " Where PartID = " + Num(partId);
}

QString UpdateShared(const QString& table, const QString& column, const QString& text,
                     int32_t partId, int32_t brandId) {
    // Table and column are spliced in as names and only the text is quoted; rows are matched on
    // both PartID and BrandID.
    return "Update " + table + " Set " + column + " = " + Quote(text) +
           " Where PartID = " + Num(partId) + " And BrandID = " + Num(brandId);
}

QString UpdateSpg(const QString& column, const QString& value, int32_t brandId, int32_t partId) {
    // The value is not quoted here; the caller passes it already written as statement text.
    return "Update SPG Set " + column + " = " + value + " Where BrandID = " + Num(brandId) +
           " And PartID = " + Num(partId);
}

QString UpdateAltPrices(int32_t brandId, int32_t altId, Currency price, const Currency* sale) {
    QString set = "APrice = " + Amount(price);
    // A null sale leaves ASale out, matching the four-column alternate rows that InsertAltRow
    // writes; otherwise both amounts are set.
    if (sale) set += ", ASale = " + Amount(*sale);
    return "Update " + Alt(brandId) + " Set " + set + " Where AltID = " + Num(altId);
}

QString SelectPriceReadBack(int32_t brandId, int32_t partId, const PriceColumns& columns,
                            Currency price, Currency sale) {
    // Returns the part only when both stored amounts equal the ones given, so an empty result
    // means the row does not hold them.
    return "Select PartID From " + Pta(brandId) + " Where PartID = " + Num(partId) + " And " +
           columns.price + " = " + Amount(price) + " And " + columns.sale + " = " + Amount(sale);
}

// --- staging table

namespace {
QString StagedCondition(int32_t brandId, const QString& kind, const QString& partNO) {
    // BrandID is always tested; Kind joins only when not empty, as in KeyCondition.
    QString condition = "BrandID = " + Num(brandId);
    if (!kind.isEmpty()) condition += " And Kind = " + Quote(kind);
    return condition + " And PartNO = " + Quote(partNO);
}
}  // namespace

QString DeleteStaged(int32_t brandId) {
    return "Delete From PriceList Where BrandID = " + Num(brandId);
}

QString InsertStaged(int32_t brandId, const StagedRow& row) {
    // Values follow the table's column order, which puts PartNO before Kind and lAtNO before
    // lKind, unlike StagedRow's field order; only the brand and amounts are unquoted.
    return "Insert Into PriceList Values( " + Num(brandId) + ", " + Quote(row.partNO) + ", " +
           Quote(row.kind) + ", " + Quote(row.lAtNO) + ", " + Quote(row.lKind) + ", " +
           Quote(row.altNO) + ", " + Quote(row.aKind) + ", " + Quote(row.eName) + ", " +
           Quote(row.tName) + ", " + Quote(row.model) + ", " + Quote(row.import) + ", " +
           Amount(row.price) + ", " + Amount(row.sale) + " )";
}

QString SelectStagedReadBack(int32_t brandId, const QString& kind, const QString& partNO) {
    return "Select PartNO From PriceList Where " + StagedCondition(brandId, kind, partNO);
}

QString SelectStagedNumbers(int32_t brandId) {
    return "Select PartNO From PriceList Where BrandID = " + Num(brandId);
}

QString SelectStagedRows(int32_t brandId) {
    // Ordered by PartNO, like the price-list chunk reads.
    return "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, "
           "Sale From PriceList Where BrandID = " +
           Num(brandId) + " Order By PartNO";
}

QString DeleteStagedRow(int32_t brandId, const QString& kind, const QString& partNO) {
    return "Delete From PriceList Where " + StagedCondition(brandId, kind, partNO);
}

// --- new part rows

QString InsertPartRow(int32_t brandId, const std::vector<QString>& values) {
    QString list;
    for (const QString& value : values) {
        if (!list.isEmpty()) list += ", ";
        list += value;
    }
    // The values arrive already rendered, in the layout's order, and are joined unchanged.
    return "Insert Into " + Pta(brandId) + " Values( " + list + " )";
}

QString InsertAltRow(int32_t brandId, int32_t id, const QString& kind, const QString& number,
                     Currency price) {
    return "Insert Into " + Alt(brandId) + " Values( " + Num(id) + ", " + Quote(kind) + ", " +
           Quote(number) + ", " + Amount(price) + " )";
}

QString InsertAltRowWithSale(int32_t brandId, int32_t id, const QString& kind,
                             const QString& number, Currency price, Currency sale) {
    // Six-column form: id, a fixed 1, kind, number, price, sale.
    return "Insert Into " + Alt(brandId) + " Values( " + Num(id) + ", 1, " + Quote(kind) + ", " +
           Quote(number) + ", " + Amount(price) + ", " + Amount(sale) + " )";
}

QString DeleteAltPlaceholder(int32_t brandId) {
    return "Delete From " + Alt(brandId) + " Where AltID = 0";
}

QString InsertAltPlaceholder(int32_t brandId, bool withSale) {
    // The placeholder must match the table's shape: six values when the alternate table carries
    // ASale and four otherwise, both with AltID 0 so DeleteAltPlaceholder finds it.
    return "Insert Into " + Alt(brandId) +
           (withSale ? QStringLiteral(" Values( 0, 0, '', '', 0, 0 )")
                     : QStringLiteral(" Values( 0, '', '', 0 )"));
}

// --- groups and factory links

QString SelectAltGroup(int32_t brandId, int32_t partId) {
    const QString pta = Pta(brandId);
    const QString altG = AltG(brandId);
    // The inner join keeps only group entries whose AltID exists as a PartID in the part table,
    // and returns that PartID.
    return "Select " + pta + ".PartID From " + altG + " Inner Join " + pta + " On " + altG +
           ".AltID = " + pta + ".PartID Where " + altG + ".PartID = " + Num(partId);
}

QString SelectFactoryLinks(int32_t brandId, int32_t partId) {
    const QString facD = FacD(brandId);
    // Only links whose FacID also exists in Fac are returned.
    return "Select Fac.FacID From " + facD + " Inner Join Fac On " + facD +
           ".FacID = Fac.FacID Where PartID = " + Num(partId);
}

QString DeleteGroupRows(int32_t brandId, int32_t partId) {
    return "Delete From " + AltG(brandId) + " Where PartID = " + Num(partId);
}

QString InsertGroupRow(int32_t brandId, int32_t partId, int32_t altId) {
    // The first column gets 0 in every group row; the same holds for factory links.
    return "Insert Into " + AltG(brandId) + " Values( 0, " + Num(partId) + ", " + Num(altId) + " )";
}

QString DeleteFactoryLinks(int32_t brandId, int32_t partId) {
    return "Delete From " + FacD(brandId) + " Where PartID = " + Num(partId);
}

QString InsertFactoryLink(int32_t brandId, int32_t partId, int32_t facId) {
    return "Insert Into " + FacD(brandId) + " Values( 0, " + Num(partId) + ", " + Num(facId) + " )";
}

QString ClearWorkList() {
    return QStringLiteral("Delete From AltGX");
}

QString FillWorkList(int32_t brandId) {
    // Copies every PartID of the brand's part table into the work list; call ClearWorkList first,
    // or earlier entries stay.
    return "Insert Into AltGX(PartID) Select PartID From Pta" + Num(brandId);
}

QString SelectWorkList() {
    return QStringLiteral("Select PartID From AltGX");
}

QString DeleteFromWorkList(int32_t partId) {
    return "Delete From AltGX Where PartID = " + Num(partId);
}

QString DeleteInvalidWorkListEntries() {
    // Removes ids of zero or below and nulls together; the Is Null test is needed because a
    // comparison with null is never true.
    return QStringLiteral("Delete From AltGX Where PartID <= 0 Or PartID Is Null");
}

}  // namespace velthorn::schema::product
