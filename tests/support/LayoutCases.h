/*
 * Fixes, for every record layout, which 1-based position of a rendered part row should carry which
 * value. A test checks a layout by rendering SampleRow through Render and comparing each position
 * with the text NamedValues expects there. ExpectedLayouts holds the cases, SampleRow is the
 * input, NamedValues turns one case's positions into expected literals, and Render is the call
 * under test. NamedValues expects texts in single quotes and numbers bare, so a position that
 * swaps one for the other shows in the comparison.
 */
#pragma once
// The sixteen record layouts as the tests expect them: where each value of a new part row sits
// (positions count from 1; 0 = absent), and a staged row whose every value can be told apart from
// the fillers. Shared by the layout tests and the table-definition tests.
#include <QString>
#include <map>
#include <vector>

#include "schema/Layouts.h"
#include "schema/PartRows.h"

namespace velthorn::test {

using schema::Layout;

// One layout's expectations. Every int field is a 1-based position in the rendered row, and 0
// means the layout has no such column, so NamedValues skips it. count is the row length the case
// records, never smaller than any position named here (39 for V31, whose highest named position is
// 32).
struct LayoutCase {
    schema::Layout layout = schema::Layout::V31;
    const char* name = "";
    int count = 0;
    // Set only for P48 and P49. NamedValues does not read it, so the sample still expects 'F1' at
    // the find position there.
    bool compactFind = false;  // find number is the compact number, not the brand rule
    // number2 is a second place for the same number (P45, P48, P49) and is expected to hold 'N-1'
    // like number. eFind and tFind are set only by P52 and P64, which in turn have no tKey.
    int id = 0, kind = 0, find = 0, number = 0, number2 = 0, rKind = 0, rNumber = 0, eName = 0,
        tKey = 0, eFind = 0, tFind = 0, tName = 0, model = 0, import = 0;
    // True for V31 and P44 only. NamedValues ignores it and still expects 'IM' at import for the
    // own slot's row.
    bool importStar = false;  // Import left empty in the replacement row
    // ownFlag and differs appear only in V34, stamp only in V46 (at its last position, 41), and
    // altFlag only in P49 (at position 1). P49 and P64 have no brand or full.
    int price = 0, sale = 0, brand = 0, full = 0, stamp = 0, ownFlag = 0, differs = 0, altFlag = 0;
    // Fillers other than 0: yes, no, the literal 1 and the empty text.
    std::vector<int> yes = {}, no = {}, ones = {}, empty = {};
};

// Built once on first call as a function-local static and returned by reference, so every test
// shares the one vector. For example, V45 moves import from 15 to 16 and lets the fillers 15 and
// 17 take the gaps, while P64 starts id at 3 and leaves positions 1 and 2 unnamed.
inline const std::vector<LayoutCase>& ExpectedLayouts() {
    // clang-format off
    static const std::vector<LayoutCase> layouts = {
        {.layout = Layout::V31, .name = "V31", .count = 39,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15, .importStar = true,
         .price = 17, .sale = 19, .brand = 29, .full = 32,
         .yes = {21}, .no = {22}, .empty = {8, 12, 14, 16, 23}},
        {.layout = Layout::V33, .name = "V33", .count = 40,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 19, .brand = 30, .full = 33,
         .yes = {21}, .no = {22, 23}, .empty = {8, 12, 14, 16, 24}},
        {.layout = Layout::V34, .name = "V34", .count = 42,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 19, .brand = 32, .full = 35, .ownFlag = 24, .differs = 25,
         .empty = {8, 12, 14, 16, 26}},
        {.layout = Layout::V42, .name = "V42", .count = 41,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 19, .brand = 31, .full = 34,
         .yes = {23}, .no = {24}, .empty = {8, 12, 14, 16, 25}},
        {.layout = Layout::V43, .name = "V43", .count = 42,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 19, .brand = 32, .full = 35,
         .yes = {24}, .no = {25}, .empty = {8, 12, 14, 16, 26}},
        {.layout = Layout::V45, .name = "V45", .count = 40,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 16,
         .price = 18, .sale = 20, .brand = 30, .full = 33,
         .yes = {22}, .no = {23}, .empty = {8, 12, 14, 15, 17, 24}},
        {.layout = Layout::V46, .name = "V46", .count = 41,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 19, .brand = 30, .full = 33, .stamp = 41,
         .yes = {21}, .no = {22}, .empty = {8, 12, 14, 16, 23, 24}},
        {.layout = Layout::P43, .name = "P43", .count = 43,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 21, .brand = 33, .full = 36,
         .yes = {25}, .no = {26}, .empty = {8, 12, 14, 16, 27}},
        {.layout = Layout::P44, .name = "P44", .count = 42,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15, .importStar = true,
         .price = 17, .sale = 19, .brand = 32, .full = 35,
         .yes = {24}, .no = {25}, .empty = {8, 12, 14, 16, 26}},
        {.layout = Layout::P45, .name = "P45", .count = 47,
         .id = 2, .kind = 3, .find = 4, .number = 5, .number2 = 9, .rKind = 6, .rNumber = 7,
         .eName = 10, .tKey = 11, .tName = 12, .model = 14, .import = 16,
         .price = 17, .sale = 21, .brand = 37, .full = 40,
         .empty = {8, 13, 15, 28, 29, 30, 31}},
        {.layout = Layout::P46, .name = "P46", .count = 42,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 19, .brand = 32, .full = 35,
         .yes = {24}, .no = {25}, .empty = {8, 12, 14, 16, 18, 20, 26}},
        {.layout = Layout::P48, .name = "P48", .count = 43, .compactFind = true,
         .id = 2, .kind = 3, .find = 4, .number = 5, .number2 = 6, .rKind = 7, .rNumber = 8,
         .eName = 10, .tKey = 11, .tName = 12, .model = 14, .import = 16,
         .price = 18, .sale = 20, .brand = 33, .full = 36,
         .yes = {25}, .no = {26}, .empty = {9, 13, 15, 17, 19, 21, 27}},
        {.layout = Layout::P49, .name = "P49", .count = 27, .compactFind = true,
         .id = 2, .kind = 3, .find = 4, .number = 5, .number2 = 6, .rKind = 7, .rNumber = 8,
         .eName = 10, .tKey = 11, .tName = 12, .model = 14, .import = 16,
         .price = 18, .sale = 20, .altFlag = 1,
         .ones = {23}, .empty = {9, 13, 15, 17, 19, 21, 22}},
        {.layout = Layout::P52, .name = "P52", .count = 38,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 10, .eFind = 9, .tFind = 11, .tName = 12, .model = 14, .import = 16,
         .price = 17, .sale = 19, .brand = 29, .full = 32,
         .empty = {8, 13, 15, 22, 27}},
        {.layout = Layout::P61, .name = "P61", .count = 42,
         .id = 2, .kind = 3, .find = 4, .number = 5, .rKind = 6, .rNumber = 7,
         .eName = 9, .tKey = 10, .tName = 11, .model = 13, .import = 15,
         .price = 17, .sale = 19, .brand = 32, .full = 35,
         .ones = {24}, .empty = {8, 12, 14, 16, 18, 20, 26}},
        {.layout = Layout::P64, .name = "P64", .count = 36,
         .id = 3, .kind = 4, .find = 5, .number = 6, .rKind = 7, .rNumber = 8,
         .eName = 12, .eFind = 11, .tFind = 13, .tName = 14, .model = 16, .import = 18,
         .price = 19, .sale = 21,
         .empty = {9, 10, 15, 17, 24, 30, 31, 35, 36}},
    };
    // clang-format on
    return layouts;
}

// A staged row whose every value can be told apart from the fillers.
inline schema::PartRowValues SampleRow(schema::SlotRole role) {
    // Each text is distinct, and none matches a filler (True, False, 1, 0, the empty text), so a
    // value written in the wrong place shows up. Price 125 and sale 99.5 differ, which is what
    // makes V34's differs position expect 1.
    schema::PartRowValues row;
    // The role is the caller's. NamedValues describes the row for the own slot, where ownFlag is 1
    // and altFlag 0.
    row.role = role;
    row.id = 7001;
    row.kind = QString::fromUtf8("K");
    row.number = QString::fromUtf8("N-1");
    row.find = QString::fromUtf8("F1");
    row.full = QString::fromUtf8("K-N-1");
    row.rKind = QString::fromUtf8("RK");
    row.rNumber = QString::fromUtf8("RN");
    row.eName = QString::fromUtf8("EN");
    row.tKey = QString::fromUtf8("TK");
    row.tName = QString::fromUtf8("TN");
    row.eFind = QString::fromUtf8("EF");
    row.tFind = QString::fromUtf8("TF");
    row.model = QString::fromUtf8("MD");
    row.import = QString::fromUtf8("IM");
    // Amounts go through Currency::Parse; NamedValues expects them back as 125 and 99.5.
    row.price = schema::Currency::Parse(QStringLiteral("125"));
    row.sale = schema::Currency::Parse(QStringLiteral("99.5"));
    // brandId 5 is expected at the brand position, and stamp's number at V46's position 41.
    row.brandId = 5;
    row.stamp = 25670310;
    return row;
}

// Position (1-based) -> value written in the own slot's row of SampleRow.
inline std::map<int, QString> NamedValues(const LayoutCase& c) {
    // Builds the map from positions to the literals rendered from SampleRow. put drops position 0,
    // so a case lists only the columns its layout has. For V31 the map holds 2 -> 7001, 3 -> 'K',
    // 21 -> True, 22 -> False and 8 -> '' among others, and nothing for positions named nowhere,
    // such as 1 or 18.
    std::map<int, QString> named;
    auto put = [&named](int position, const char* value) {
        if (position > 0) named[position] = QString::fromUtf8(value);
    };
    put(c.id, "7001");
    put(c.kind, "'K'");
    put(c.find, "'F1'");
    put(c.number, "'N-1'");
    // number2 repeats the part number rather than holding a value of its own.
    put(c.number2, "'N-1'");
    put(c.rKind, "'RK'");
    put(c.rNumber, "'RN'");
    put(c.eName, "'EN'");
    put(c.tKey, "'TK'");
    put(c.eFind, "'EF'");
    put(c.tFind, "'TF'");
    put(c.tName, "'TN'");
    put(c.model, "'MD'");
    put(c.import, "'IM'");
    put(c.price, "125");
    put(c.sale, "99.5");
    put(c.brand, "5");
    put(c.full, "'K-N-1'");
    put(c.stamp, "25670310");
    put(c.ownFlag, "1");  // the own slot's row
    put(c.differs, "1");  // 125 against 99.5
    put(c.altFlag, "0");  // not the alternate slot's row
    // Fillers run last, and put overwrites, so a filler position also named by a value field would
    // expect the filler.
    for (int position : c.yes)
        put(position, "True");
    for (int position : c.no)
        put(position, "False");
    for (int position : c.ones)
        put(position, "1");
    for (int position : c.empty)
        put(position, "''");
    return named;
}

// Lets a test name only the layout enum. The layout's description comes from GetLayout, and
// another dialect can be passed for the same row.
inline std::vector<QString> Render(schema::Layout layout, const schema::PartRowValues& row,
                                   schema::Dialect dialect = schema::Dialect::SqliteFile()) {
    return schema::RenderPartRow(schema::GetLayout(layout), row, dialect);
}

}  // namespace velthorn::test
