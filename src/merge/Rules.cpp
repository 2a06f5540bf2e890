/*
 * Implements the merge rules both engines share. They cover when a replacement or alternate slot
 * counts, and how a slot's number is written and looked up. They also give the ordered column
 * writes for a found part's rows, the values a new part row takes from its staged row, and the
 * clearing of repeated group identifiers. Each is a pure function of its arguments and the schema
 * version or layout.
 */
#include "merge/Rules.h"

#include "keys/FindNumbers.h"
#include "merge/ListRows.h"

namespace velthorn::merge {

bool SlotCounts(const QString& number, const QString& partNO) {
    // With PartNO "123", an lAtNO of "123" or "" does not count, so that slot is skipped.
    return !number.isEmpty() && number != partNO;
}

QString FullNumber(const QString& kind, const QString& number) {
    return kind.isEmpty() ? number : kind + QStringLiteral("-") + number;
}

LookupKey SlotKey(const schema::LayoutInfo& layout, schema::SlotRole role, const QString& kind,
                  const QString& number) {
    if (!layout.searchByFindNumber) return {kind, number, false};
    // Under find-number lookup only the own slot keeps its kind code; a replacement or alternate
    // is matched by its find number alone.
    return {role == schema::SlotRole::Own ? kind : QString(), keys::MakeFindNO(number), true};
}

std::vector<FoundPartWrite> FoundPartWrites(const schema::VersionInfo& version) {
    const schema::PriceColumns prices = version.priceColumns();
    // Order matters here: the row-by-row engine sends the writes in this order, one statement
    // each.
    std::vector<FoundPartWrite> writes = {
        {Target::Part, Written::ReplacementNumber, {{"lAtNO", Value::ReplacementNumber}}},
    };
    // Versions with find texts write English and Thai search texts beside the names; others write
    // the Thai key and no English search text.
    if (version.findTexts()) {
        writes.push_back({Target::Part,
                          Written::EnglishName,
                          {{"EFind", Value::EnglishFind}, {"EName", Value::EnglishName}}});
        writes.push_back({Target::Part,
                          Written::ThaiName,
                          {{"TFind", Value::ThaiFind}, {"TName", Value::ThaiName}}});
    } else {
        writes.push_back({Target::Part, Written::EnglishName, {{"EName", Value::EnglishName}}});
        writes.push_back({Target::Part,
                          Written::ThaiName,
                          {{"IndTName", Value::ThaiKey}, {"TName", Value::ThaiName}}});
    }
    for (Target shared : {Target::MovementStock, Target::Spg})
        writes.push_back({shared, Written::EnglishName, {{"EName", Value::EnglishName}}});
    for (Target shared :
         {Target::MovementStock, Target::Spg, Target::PriceTable, Target::SaleTable})
        writes.push_back({shared, Written::ThaiName, {{"TName", Value::ThaiName}}});
    for (Target table :
         {Target::Part, Target::MovementStock, Target::Spg, Target::PriceTable, Target::SaleTable})
        writes.push_back({table, Written::Model, {{"Model", Value::Model}}});
    writes.push_back({Target::Part, Written::Import, {{"Import", Value::Import}}});
    // Prices, protected or not.
    writes.push_back({Target::Part,
                      Written::Prices,
                      {{prices.price, Value::Price}, {prices.sale, Value::Sale}}});
    // The alternate-price row always takes APrice, and takes ASale only in versions that have it.
    FoundPartWrite alt{Target::AltPrices, Written::Prices, {{"APrice", Value::Price}}};
    if (version.altSale()) alt.columns.push_back({"ASale", Value::Sale});
    writes.push_back(alt);
    writes.push_back({Target::Spg, Written::Prices, {{"Price", Value::Price}}});
    return writes;
}

schema::PartRowValues NewPartValues(const schema::pricelist::ListRow& staged,
                                    const schema::LayoutInfo& layout, int32_t brandId,
                                    int32_t stamp) {
    schema::PartRowValues values;
    values.eName = staged.eName;
    // An empty Thai name falls back to the English one, and the Thai search text or key is then
    // made from that fallback.
    values.tName = staged.tName.isEmpty() ? staged.eName : staged.tName;
    if (layout.findTexts) {
        values.eFind = NewPartFindText(staged.eName, staged.model);
        values.tFind = NewPartFindText(values.tName, staged.model);
    } else {
        values.tKey = keys::MakeThaiFind(values.tName);
    }
    values.rKind = staged.lKind;
    values.rNumber = staged.lAtNO;
    values.model = staged.model;
    values.import = staged.import;
    values.price = staged.price;
    values.sale = staged.sale;
    values.brandId = brandId;
    values.stamp = stamp;
    return values;
}

// Only the first count entries are examined, and zero or negative ids are skipped. For example {5,
// 7, 5, 0, 7} becomes {5, 7, 0, 0, 0}, because each first copy zeroes every later equal one before
// the loop reaches it.
void ClearDuplicates(std::vector<int32_t>& ids, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int32_t value = ids[i];
        if (value <= 0) continue;
        for (size_t j = 0; j < count; ++j) {
            if (j != i && ids[j] > 0 && ids[j] == value) ids[j] = 0;
        }
    }
}

}  // namespace velthorn::merge
