/*
 * Builds the merge test data in two steps. First a ProductWriter fills the product database with
 * factories, parts, group rows, factory links, a part counter with released identifiers and one
 * staged row. After the writer's block ends, the two price-list chunks go to one file. Parts and
 * list rows are chosen to meet each other: list numbers that match parts, numbers that only later
 * rows or the other chunk introduce, and numbers that appear nowhere.
 */
#include "support/MergeCases.h"

#include "schema/TableNames.h"
#include "support/TestSupport.h"

namespace velthorn::test {

namespace {

// Local short name so the row lists below stay compact; ListRow gives every row the same new
// names, model and import.
demo::ListRecord Row(const QString& kind, const QString& partNO, const QString& price,
                     const QString& sale) {
    return ListRow(kind, partNO, price, sale);
}

}  // namespace

void WriteMergeCases(const demo::WriteTarget& product, const QString& priceList,
                     const QString& version) {
    {
        // The writer lives only in this block, so it is gone before the price list is written.
        demo::ProductWriter writer(product, version);
        for (int f = 1; f <= 3; ++f)
            writer.AddFactory(f, QString("FACTORY %1").arg(f));
        // Part 2 has kind A and upRec 1, and the list row A/P2 below targets it with new names, a
        // new model and a replacement number.
        demo::PartRecord p2 = Part(2, "A", "P2", "200", "180");
        p2.upRec = 1;
        // P3 is carried by both part 3 and part 4. Part 7's number has a dash where the list row
        // below has a space, and part 8 has kind B.
        const std::vector<demo::PartRecord> parts = {Part(1, "", "P1"),
                                                     p2,
                                                     Part(3, "", "P3", "300", "300"),
                                                     Part(4, "", "P3", "310", "310"),
                                                     Part(5, "", "G1", "500", "500"),
                                                     Part(6, "", "G2", "600", "600"),
                                                     Part(7, "", "12-34 5/6", "700", "700"),
                                                     Part(8, "B", "P8", "800", "800")};
        for (const demo::PartRecord& part : parts) {
            writer.AddPart(part);
            // Every part except 5 and 6 gets a group row with 0; those two get rows naming each
            // other below.
            if (part.partId != 5 && part.partId != 6) writer.AddGroupRow(part.partId, 0);
        }
        writer.AddGroupRow(5, 6);
        writer.AddGroupRow(6, 5);
        writer.AddFactoryLink(5, 2);
        writer.AddFactoryLink(6, 3);
        writer.AddFactoryLink(1, 1);
        writer.SetCounter(schema::PartSeries(demo::kDemoBrandId), 20);
        // The released identifiers include 10 twice and the values -1 and 0, next to a counter of
        // 20.
        for (int32_t id : {12, 10, 10, -1, 0})
            writer.AddReleasedId(schema::PartSeries(demo::kDemoBrandId), id);
        // A staged row in slot 1 whose number no list row carries.
        writer.AddStaged(1, Row("", "OTHER-BRAND", "1", "1"));
    }
    // Takes the row by value, lets the lambda edit the copy and returns it, so each listed row is
    // built in one expression.
    const auto with = [](demo::ListRecord row, auto change) {
        change(row);
        return row;
    };
    // Chunk 1: P1 comes twice with different prices, and N4 names N5 as both replacement and
    // alternate. N10 names itself as replacement, N12's replacement N13 first appears in chunk 2,
    // and one row's name carries a quote.
    std::vector<demo::ListRecord> first = {
        Row("", "P1", "110", "0"),
        with(Row("", "P1", "120", "100"), [](auto& r) { r.tName = QString::fromUtf8("ชื่อใหม่"); }),
        with(Row("A", "P2", "210", "190"),
             [](auto& r) {
                 r.eName = "NEW NAME";
                 r.model = "NEW MODEL";
                 r.lAtNO = "P2R";
             }),
        with(Row("", "P3", "330", "320"),
             [](auto& r) {
                 r.lAtNO = "N1";
                 r.aKind = "C";
                 r.altNO = "N2";
             }),
        with(Row("", "N3", "40", "40"),
             [](auto& r) {
                 r.lAtNO = "P1";
                 r.altNO = "G1";
             }),
        with(Row("", "N4", "44", "44"),
             [](auto& r) {
                 r.lKind = "K";
                 r.lAtNO = "N5";
                 r.aKind = "K";
                 r.altNO = "N5";
             }),
        with(Row("", "N6", "66", "60"),
             [](auto& r) {
                 r.lKind = "X";
                 r.lAtNO = "N7";
                 r.aKind = "Y";
                 r.altNO = "N7";
             }),
        Row("", "N8", "80", "80"),
        with(Row("", "N8", "81", "81"), [](auto& r) { r.eName = "O'RING"; }),
        Row("B", "N9", "90", "90"),
        Row("", "N9", "95", "95"),
        Row("", "12 34 5/6", "777", "777"),
        with(Row("", "N10", "100", "100"), [](auto& r) { r.lAtNO = "N10"; }),
        with(Row("", "N11", "111", "111"),
             [](auto& r) {
                 r.tName = "";
                 r.model = "";
                 r.import = "Y";
             }),
        with(Row("D", "N12", "120", "120"),
             [](auto& r) {
                 r.lKind = "D";
                 r.lAtNO = "N13";
             }),
    };
    // Chunk 2: N1 and N2, named by the P3 row of chunk 1, arrive here. N14 points back to N3 from
    // chunk 1, and N15 names numbers that no row or part has.
    std::vector<demo::ListRecord> second = {
        Row("", "N1", "1000", "900"),
        with(Row("", "N13", "1300", "1300"), [](auto& r) { r.altNO = "G2"; }),
        with(Row("", "N14", "1400", "1400"), [](auto& r) { r.lAtNO = "N3"; }),
        Row("C", "N2", "222", "0"),
        Row("", "P8", "888", "880"),
        with(Row("", "N15", "1500", "1500"),
             [](auto& r) {
                 r.lAtNO = "N16";
                 r.altNO = "N17";
             }),
    };
    // Each list goes in under its chunk number, second as 2 and first as 1, with chunk 2 given
    // first.
    demo::WritePriceListChunks(priceList, {{2, second}, {1, first}});
}

}  // namespace velthorn::test
