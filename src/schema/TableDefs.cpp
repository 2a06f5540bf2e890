/*
 * Builds in-memory definitions of the product database's tables and turns each into SQL text.
 * PartTable walks a layout's word list so that every part-table column sits at the position of its
 * word. BrandTables adds the brand's alternate-price, group and facility tables after the part
 * table, and ProductTables puts the shared tables in front of those. PriceListTables builds the
 * chunked list tables from ListTable. CreateStatements is the only step that yields statements,
 * and it picks column type names from the dialect.
 */
#include "schema/TableDefs.h"

#include "schema/TableNames.h"
#include "schema/Versions.h"

namespace velthorn::schema {

// A linear, case-insensitive scan where the first matching name wins, so "partno" finds PartNO at
// its 0-based index.
int TableDef::indexOf(const QString& column) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The column a layout word fills, and its type. Positions that only take fillers are named by
// their position and kind (Text8, Num18, Flag21).
ColumnDef ColumnForWord(const LayoutInfo& layout, Word word, int position, bool secondNumber) {
    // Positions are 1-based as PartTable passes them, so a True word in the 21st slot names the
    // column Flag21.
    const QString pos = QString::number(position);
    switch (word) {
        case Word::Id:
            return {"PartID", ColumnType::Number, true};
        case Word::Kind:
            return {"Kind", ColumnType::Text};
        case Word::Find:
            return {"FPartNO", ColumnType::Text};
        // The caller sets secondNumber for every Number word after the first, so a layout with two
        // number words gets PartNO, then PartNO2.
        case Word::Number:
            return {secondNumber ? QStringLiteral("PartNO2") : QStringLiteral("PartNO"),
                    ColumnType::Text};
        case Word::RKind:
            return {"lKind", ColumnType::Text};
        case Word::RNumber:
            return {"lAtNO", ColumnType::Text};
        case Word::EName:
            return {"EName", ColumnType::Text};
        case Word::TKey:
            return {"IndTName", ColumnType::Text};
        case Word::TName:
            return {"TName", ColumnType::Text};
        case Word::EFind:
            return {"EFind", ColumnType::Text};
        case Word::TFind:
            return {"TFind", ColumnType::Text};
        case Word::Model:
            return {"Model", ColumnType::Text};
        case Word::Import:
        case Word::ImportStar:
            return {"Import", ColumnType::Text};
        // Price and Sale change their names with the layout's priceColumnsOne flag but keep the
        // Amount type either way.
        case Word::Price:
            return {layout.priceColumnsOne ? QStringLiteral("Price1") : QStringLiteral("Price"),
                    ColumnType::Amount};
        case Word::Sale:
            return {layout.priceColumnsOne ? QStringLiteral("Sale1") : QStringLiteral("Sale"),
                    ColumnType::Amount};
        case Word::Brand:
            return {"BrandID", ColumnType::Number};
        case Word::Full:
            return {"FullNO", ColumnType::Text};
        case Word::Stamp:
            return {"DateStamp", ColumnType::Number};
        case Word::OwnFlag:
            return {"OwnFlag", ColumnType::Number};
        case Word::Differs:
            return {"PriceDiffers", ColumnType::Number};
        case Word::AltFlag:
            return {"AltFlag", ColumnType::Number};
        case Word::True:
        case Word::False:
            return {"Flag" + pos, ColumnType::YesNo};
        case Word::Empty:
            return {"Text" + pos, ColumnType::Text};
        // Zero and One break out to the Num fallback below, as does any value that no case returns
        // for.
        case Word::Zero:
        case Word::One:
            break;
    }
    return {"Num" + pos, ColumnType::Number};
}

IndexDef Index(const QString& table, const QStringList& columns, bool unique = false) {
    // The name joins the table and its columns with underscores, so Index("OldID", {"NameID",
    // "OldID"}) gives ix_OldID_NameID_OldID.
    return {"ix_" + table + "_" + columns.join(u'_'), columns, unique};
}

}  // namespace

TableDef PartTable(Layout layout, int32_t brandId) {
    const LayoutInfo& info = GetLayout(layout);
    TableDef table{Pta(brandId), {}, {}};
    bool numberSeen = false;
    // There is one column per layout word, in word order, so column index i holds layout position
    // i + 1.
    for (size_t i = 0; i < info.words.size(); ++i) {
        const int position = static_cast<int>(i) + 1;
        const Word word = info.words[i];
        // numberSeen is set only after this call, so the first Number word still gets PartNO.
        ColumnDef column = ColumnForWord(info, word, position, word == Word::Number && numberSeen);
        if (word == Word::Number) numberSeen = true;
        table.columns.push_back(column);
    }
    // The protection flag: the first column, except in the layout that opens with the
    // alternate flag, where it is the first filler number after the names.
    const int upRec = layout == Layout::P49 ? 23 : 0;
    // The assignment replaces whatever column the word at that slot produced, keeping the column
    // count and every other position; for P49, slot 23 is position 24.
    table.columns[upRec] = {"UpRec", ColumnType::Number};
    if (layout == Layout::P45) {
        // Price1/Sale1 carry the prices; the table keeps its untouched Price and Sale beside them.
        table.columns[17] = {"Price", ColumnType::Amount};
        // Slots 17 and 21 are positions 18 and 22 of the P45 layout.
        table.columns[21] = {"Sale", ColumnType::Amount};
    }
    // Both indexes name their columns, not positions; for brand 5 they are ix_Pta5_PartNO and
    // ix_Pta5_FPartNO.
    table.indexes = {Index(table.name, {"PartNO"}), Index(table.name, {"FPartNO"})};
    return table;
}

std::vector<TableDef> BrandTables(const QString& version, int32_t brandId) {
    // This throws for an unsupported version before any table is built, so a caller gets either
    // all brand tables or none.
    const VersionInfo& info = RequireVersion(version);
    std::vector<TableDef> tables;
    tables.push_back(PartTable(info.layout, brandId));
    const QString alt = Alt(brandId);
    // The six-column form with AltFlag and ASale applies where the version's layout sets altSale;
    // otherwise the four-column form is used, and both index AltID.
    if (info.altSale()) {
        tables.push_back({alt,
                          {{"AltID", ColumnType::Number},
                           {"AltFlag", ColumnType::Number},
                           {"Kind", ColumnType::Text},
                           {"PartNO", ColumnType::Text},
                           {"APrice", ColumnType::Amount},
                           {"ASale", ColumnType::Amount}},
                          {Index(alt, {"AltID"})}});
    } else {
        tables.push_back({alt,
                          {{"AltID", ColumnType::Number},
                           {"Kind", ColumnType::Text},
                           {"PartNO", ColumnType::Text},
                           {"APrice", ColumnType::Amount}},
                          {Index(alt, {"AltID"})}});
    }
    const QString altG = AltG(brandId);
    // The group and facility link tables both point at a part through PartID and are indexed on
    // it.
    tables.push_back({altG,
                      {{"AltGID", ColumnType::Number},
                       {"PartID", ColumnType::Number},
                       {"AltID", ColumnType::Number}},
                      {Index(altG, {"PartID"})}});
    const QString facD = FacD(brandId);
    tables.push_back({facD,
                      {{"FacDID", ColumnType::Number},
                       {"PartID", ColumnType::Number},
                       {"FacID", ColumnType::Number}},
                      {Index(facD, {"PartID"})}});
    // The order is fixed: part table, Alt, AltG, then FacD.
    return tables;
}

std::vector<TableDef> ProductTables(const QString& version, int32_t brandId) {
    // Shared tables come first and the brand's tables are appended after them; only LastID has a
    // unique index, on NameID, so each series name can appear once.
    std::vector<TableDef> tables = {
        {"System", {{"Ver", ColumnType::Text}}, {}},
        {"Brand", {{"BrandID", ColumnType::Number}, {"BrandName", ColumnType::Text}}, {}},
        {"LastID",
         {{"NameID", ColumnType::Text}, {"LastID", ColumnType::Number}},
         {Index("LastID", {"NameID"}, true)}},
        {"OldID",
         {{"NameID", ColumnType::Text}, {"OldID", ColumnType::Number}},
         {Index("OldID", {"NameID", "OldID"})}},
        {"Fac", {{"FacID", ColumnType::Number}, {"FacName", ColumnType::Text}}, {}},
        {"AltGX", {{"PartID", ColumnType::Number}}, {Index("AltGX", {"PartID"})}},
        {"PriceList",
         {{"BrandID", ColumnType::Number},
          {"PartNO", ColumnType::Text},
          {"Kind", ColumnType::Text},
          {"lAtNO", ColumnType::Text},
          {"lKind", ColumnType::Text},
          {"AltNO", ColumnType::Text},
          {"AKind", ColumnType::Text},
          {"EName", ColumnType::Text},
          {"TName", ColumnType::Text},
          {"Model", ColumnType::Text},
          {"Import", ColumnType::Text},
          {"Price", ColumnType::Amount},
          {"Sale", ColumnType::Amount}},
         {Index("PriceList", {"BrandID", "PartNO"})}},
        {"MovementStock",
         {{"PartID", ColumnType::Number},
          {"BrandID", ColumnType::Number},
          {"EName", ColumnType::Text},
          {"TName", ColumnType::Text},
          {"Model", ColumnType::Text},
          {"Qty", ColumnType::Number}},
         {Index("MovementStock", {"PartID", "BrandID"})}},
        {"SPG",
         {{"BrandID", ColumnType::Number},
          {"PartID", ColumnType::Number},
          {"EName", ColumnType::Text},
          {"TName", ColumnType::Text},
          {"Model", ColumnType::Text},
          {"Price", ColumnType::Amount}},
         {Index("SPG", {"BrandID", "PartID"})}},
        {"Price",
         {{"PartID", ColumnType::Number},
          {"BrandID", ColumnType::Number},
          {"TName", ColumnType::Text},
          {"Model", ColumnType::Text}},
         {Index("Price", {"PartID", "BrandID"})}},
        {"Sale",
         {{"PartID", ColumnType::Number},
          {"BrandID", ColumnType::Number},
          {"TName", ColumnType::Text},
          {"Model", ColumnType::Text}},
         {Index("Sale", {"PartID", "BrandID"})}},
    };
    // BrandTables returns a temporary, so its definitions are moved rather than copied into the
    // list.
    for (TableDef& table : BrandTables(version, brandId))
        tables.push_back(std::move(table));
    return tables;
}

TableDef ListTable(const QString& name) {
    TableDef table{name, {}, {}};
    // There are twelve text columns followed by the Price and Sale amounts; list tables carry no
    // index unless the caller adds one.
    for (const char* column : {"Kind", "PartNO", "PartNew", "FPartNew", "lKind", "lAtNO", "AKind",
                               "AltNO", "EName", "TName", "Model", "Import"}) {
        table.columns.push_back({QString::fromLatin1(column), ColumnType::Text});
    }
    table.columns.push_back({"Price", ColumnType::Amount});
    table.columns.push_back({"Sale", ColumnType::Amount});
    return table;
}

std::vector<TableDef> PriceListTables(const std::vector<int16_t>& chunks) {
    std::vector<TableDef> tables;
    // PriceList_Count leads, then one table per chunk number in the given order (chunk 3 gives
    // PriceList_3), and PriceListAll ends the list. An empty chunk list still yields the count and
    // PriceListAll tables, and a repeated number yields the same table twice.
    tables.push_back({"PriceList_Count", {{"Count", ColumnType::Number}}, {}});
    for (int16_t chunk : chunks)
        tables.push_back(ListTable(Chunk(chunk)));
    TableDef all = ListTable("PriceListAll");
    // PriceListAll is the only list table with an index, on PartNO.
    all.indexes = {Index(all.name, {"PartNO"})};
    tables.push_back(all);
    return tables;
}

QStringList CreateStatements(const TableDef& table, const Dialect& dialect) {
    auto typeName = [&dialect](ColumnType type) -> QString {
        // SQLite and Access types for files; a server takes text, integer, numeric(19,4) and
        // smallint.
        const bool server = dialect.serverTypes();
        // Each type maps to one file name and one server name; the empty string after the switch
        // is reached only for a value outside the four enumerators.
        switch (type) {
            case ColumnType::Text:
                return server ? "text" : "TEXT";
            case ColumnType::Number:
                return server ? "integer" : "INTEGER";
            case ColumnType::Amount:
                return server ? "numeric(19,4)" : "CURRENCY";
            case ColumnType::YesNo:
                return server ? "smallint" : "YESNO";
        }
        return {};
    };
    QStringList columns;
    for (const ColumnDef& column : table.columns) {
        QString text = column.name + " " + typeName(column.type);
        // A primary key is declared inline, for example PartID INTEGER PRIMARY KEY in a file
        // dialect.
        if (column.primaryKey) text += " PRIMARY KEY";
        columns << text;
    }
    // CREATE TABLE comes first because each CREATE INDEX after it needs the table to exist, so the
    // statements must run in list order.
    QStringList statements{"CREATE TABLE " + table.name + " (" + columns.join(", ") + ")"};
    for (const IndexDef& index : table.indexes) {
        // A unique index gets the UNIQUE keyword, as in CREATE UNIQUE INDEX ix_LastID_NameID ON
        // LastID (NameID).
        statements << QString("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(index.unique ? "UNIQUE " : "", index.name, table.name,
                               index.columns.join(", "));
    }
    return statements;
}

}  // namespace velthorn::schema
