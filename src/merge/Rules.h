#pragma once
// The merge's rules, written once and read by both engines: the row-by-row engine renders them as
// the statements of each list row, the bulk engine as set statements over a batch. A comment at
// each rendering points back here.
#include <QString>
#include <cstdint>
#include <vector>

#include "schema/Layouts.h"
#include "schema/PartRows.h"
#include "schema/PriceListStatements.h"
#include "schema/Versions.h"

namespace velthorn::merge {

// --- the slots of a list row
// A row carries its own number and may carry a replacement and an alternate number; these count
// only when they are not empty and differ from the row's own number.
bool SlotCounts(const QString& number, const QString& partNO);
// A slot's full number: kind code, "-" and number, or the number alone without a kind code.
QString FullNumber(const QString& kind, const QString& number);

// --- the lookup of a slot when staged parts are added
struct LookupKey {
    QString kind;   // empty: the number alone
    QString value;  // the number, or its compact find number
    bool byFind = false;
    bool operator<(const LookupKey& other) const {
        return kind != other.kind ? kind < other.kind : value < other.value;
    }
};
// By kind code and number; where the layout looks parts up by find number, by the find number,
// and only the own number with its kind code (replacement and alternate numbers by theirs alone).
LookupKey SlotKey(const schema::LayoutInfo& layout, schema::SlotRole role, const QString& kind,
                  const QString& number);

// --- what a list row writes into the rows of a part that exists
// A group of columns written together when the list row gives its text (not blank); the prices
// always. Protected rows (UpRec not 0) take the prices only.
enum class Written { ReplacementNumber, EnglishName, ThaiName, Model, Import, Prices };
// The value a column takes.
enum class Value {
    ReplacementNumber,  // lAtNO
    EnglishName,
    EnglishFind,  // the search text of the English name and the model
    ThaiName,
    ThaiFind,  // the search text of the Thai name and the model
    ThaiKey,   // the Thai search key of the Thai name
    Model,
    Import,
    Price,
    Sale,
};
// The tables a part's row lives in: its part table Pta<BrandID>, the shared tables (by PartID
// and BrandID), and its alternate-price row in Alt<BrandID> (by AltID).
enum class Target { Part, MovementStock, Spg, PriceTable, SaleTable, AltPrices };
struct FoundPartWrite {
    Target target;
    Written group;
    std::vector<std::pair<QString, Value>> columns;  // column and the value it takes
};
// Every write, in the order the row-by-row engine sends them (one statement each).
std::vector<FoundPartWrite> FoundPartWrites(const schema::VersionInfo& version);

// --- a new part
// What a staged row gives every part row it makes: names (a missing Thai name is the English
// one), search texts or the Thai key (raises for a name too long for it), the replacement
// number, model, import flag and prices. The slot's own values are added per part row.
schema::PartRowValues NewPartValues(const schema::pricelist::ListRow& staged,
                                    const schema::LayoutInfo& layout, int32_t brandId,
                                    int32_t stamp);

// --- groups
// Later copies of an identifier become 0; the first of each stays.
void ClearDuplicates(std::vector<int32_t>& ids, size_t count);

}  // namespace velthorn::merge
