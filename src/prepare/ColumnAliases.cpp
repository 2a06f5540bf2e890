/*
 * Holds the fixed table of other headings that suppliers use for each list column, and the
 * normalisation that turns any heading into the key that ColumnMap compares.
 */
#include "prepare/ColumnAliases.h"

namespace velthorn::prepare {

const std::vector<ColumnAlias>& ColumnAliases() {
    using C = ListColumn;
    // Built on the first call and then returned by reference. Order matters: ColumnMap tries the
    // aliases in this order, and once a column is settled or a cell is taken, a later alias for it
    // is skipped. So the first alias the row contains wins for its column.
    static const std::vector<ColumnAlias> kAliases = {
        {C::PartNO, QStringLiteral("รหัสสินค้า")},     {C::PartNO, QStringLiteral("Part No")},
        {C::PartNO, QStringLiteral("Part Number")}, {C::PartNO, QStringLiteral("เลขที่อะไหล่")},
        {C::PartNO, QStringLiteral("เบอร์อะไหล่")},   {C::PartNO, QStringLiteral("รหัสอะไหล่")},
        {C::TName, QStringLiteral("ชื่อสินค้า")},       {C::TName, QStringLiteral("ชื่อไทย")},
        {C::TName, QStringLiteral("ชื่อภาษาไทย")},    {C::TName, QStringLiteral("รายการ")},
        {C::EName, QStringLiteral("English Name")}, {C::EName, QStringLiteral("Description")},
        {C::EName, QStringLiteral("ชื่ออังกฤษ")},      {C::EName, QStringLiteral("ชื่อภาษาอังกฤษ")},
        {C::Price, QStringLiteral("ราคา")},         {C::Price, QStringLiteral("ราคาตั้ง")},
        {C::Price, QStringLiteral("List Price")},   {C::Sale, QStringLiteral("ราคาขาย")},
        {C::Sale, QStringLiteral("Net Price")},     {C::Model, QStringLiteral("รุ่น")},
        {C::Model, QStringLiteral("รุ่นรถ")},         {C::lAtNO, QStringLiteral("เบอร์แทน")},
        {C::lAtNO, QStringLiteral("Replacement")},  {C::lAtNO, QStringLiteral("New Part No")},
        {C::AltNO, QStringLiteral("เบอร์เทียบ")},     {C::AltNO, QStringLiteral("Alternate")},
        {C::AltNO, QStringLiteral("Alt No")},       {C::Kind, QStringLiteral("ประเภท")},
        {C::Import, QStringLiteral("นำเข้า")},
    };
    return kAliases;
}

QString HeadingKey(const QString& heading) {
    QString key;
    key.reserve(heading.size());
    for (QChar c : heading) {
        if (!c.isSpace() && c != u'.' && c.category() != QChar::Other_Format) key += c;
    }
    // Case folding, not plain lowering, so letters without a simple lowercase still compare equal;
    // scripts without case, such as Thai, pass through unchanged.
    return key.toCaseFolded();
}

}  // namespace velthorn::prepare
