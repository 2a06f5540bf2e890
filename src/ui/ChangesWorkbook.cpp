/*
 * Writes a run's journal changes to a workbook. It holds a summary sheet with the run, its list,
 * its counts and then the price-band counts, followed by sheets of price rises, price falls, added
 * parts, text changes and report lines. A chart on the summary sheet is drawn from the band rows.
 * SummarySheet reports the first band row through its out-parameter, and WriteChangesWorkbook uses
 * it to set the chart's data range before it hands every sheet to office::WriteWorkbook.
 */
#include "ui/ChangesWorkbook.h"

#include "form/RunProgress.h"
#include "form/Texts.h"
#include "journal/JournalStore.h"
#include "office/ReportWorkbook.h"

namespace velthorn {

using office::ColumnKind;
using office::ReportColumn;
using office::ReportSheet;

// Any outcome other than finished, failed or stopped, an empty one included, is shown as running.
QString OutcomeShown(const QString& outcome) {
    if (outcome == journal::kFinished) return texts::kOutcomeFinished;
    if (outcome == journal::kFailed) return texts::kOutcomeFailed;
    if (outcome == journal::kStopped) return texts::kOutcomeStopped;
    return texts::kOutcomeRunning;
}

namespace {

// Each column index listed in `amounts` becomes an Amount column and every other column is Text.
// `count` must not exceed the length of the headings array.
QList<ReportColumn> Columns(const QString* headings, int count,
                            std::initializer_list<int> amounts) {
    QList<ReportColumn> columns;
    for (int c = 0; c < count; ++c) {
        const bool amount = std::find(amounts.begin(), amounts.end(), c) != amounts.end();
        columns << ReportColumn{headings[c], amount ? ColumnKind::Amount : ColumnKind::Text};
    }
    return columns;
}

QString Count(int64_t n) {
    return QString::number(n);
}

// The summary: the run and its list, its counts, then the price bands the chart shows.
ReportSheet SummarySheet(const journal::RunChanges& changes, int* firstBandRow) {
    const journal::RunRecord& run = changes.run;
    const journal::RunCounts& c = run.counts;
    ReportSheet sheet{texts::kChangesSummarySheet,
                      {{texts::kChangesSummaryHeadings[0], ColumnKind::Text},
                       {texts::kChangesSummaryHeadings[1], ColumnKind::Count}},
                      {}};
    // An invalid time gives an empty cell instead of a formatted date.
    const auto when = [](const QDateTime& time) {
        return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    };
    sheet.rows << QStringList{texts::kChangesRun, Count(run.run)}
               << QStringList{texts::kChangesStarted, when(run.started)}
               << QStringList{texts::kChangesEnded, when(run.ended)}
               << QStringList{texts::kChangesOutcome, OutcomeShown(run.outcome)}
               << QStringList{texts::kChangesList, run.list.name}
               << QStringList{texts::kChangesListSize,
                              run.list.size >= 0 ? Count(run.list.size) : QString()}
               << QStringList{texts::kChangesListSha, run.list.sha256}
               << QStringList{texts::kChangesListRows, Count(c.listRows)}
               << QStringList{texts::kChangesUpdated, Count(c.partsUpdated)}
               << QStringList{texts::kChangesInserted,
                              Count(c.insertedOwn + c.insertedReplacement + c.insertedAlternate)}
               << QStringList{texts::kChangesReportLines, Count(c.reportLines)}
               << QStringList{texts::kChangesPricesUp,
                              Count(static_cast<int64_t>(changes.up.size()))}
               << QStringList{texts::kChangesPricesDown,
                              Count(static_cast<int64_t>(changes.down.size()))}
               << QStringList{};
    *firstBandRow = static_cast<int>(sheet.rows.size());
    // firstBandRow was taken after the blank separator row. With the 13 summary rows plus the
    // blank one, the bands start at row index 14, counting from the first data row.
    for (int band = 0; band < journal::kPriceBands; ++band)
        sheet.rows << QStringList{texts::kPriceBands[band], Count(changes.bands[band])};
    return sheet;
}

ReportSheet PriceSheet(const QString& name, const std::vector<journal::PriceMove>& moves) {
    // Columns 3 to 7 (old and new price, percent, old and new sale) are amounts, while number,
    // name and model stay text.
    ReportSheet sheet{name, Columns(texts::kPriceHeadings, 8, {3, 4, 5, 6, 7}), {}};
    for (const journal::PriceMove& move : moves) {
        sheet.rows << QStringList{
            move.number,   move.name,
            move.model,    move.oldPrice,
            move.newPrice, move.percent ? QString::number(*move.percent, 'f', 2) : QString(),
            move.oldSale,  move.newSale};
    }
    return sheet;
}

}  // namespace

void WriteChangesWorkbook(const QString& path, const journal::RunChanges& changes) {
    int firstBand = 0;
    QList<ReportSheet> sheets;
    sheets << SummarySheet(changes, &firstBand);
    sheets << PriceSheet(texts::kChangesUpSheet, changes.up);
    sheets << PriceSheet(texts::kChangesDownSheet, changes.down);
    // Price and sale, columns 4 and 5, are the amount columns of the added parts.
    ReportSheet added{texts::kChangesAddedSheet, Columns(texts::kAddedHeadings, 6, {4, 5}), {}};
    for (const journal::AddedPart& part : changes.added) {
        added.rows << QStringList{part.number,      part.name,  part.model,
                                  part.replacement, part.price, part.sale};
    }
    sheets << added;
    ReportSheet named{texts::kChangesTextsSheet, Columns(texts::kTextChangeHeadings, 4, {}), {}};
    for (const journal::TextChange& change : changes.texts) {
        named.rows << QStringList{change.number, texts::ColumnMeaning(change.column), change.before,
                                  change.after};
    }
    sheets << named;
    const QStringList headings = ReportHeadings();
    ReportSheet report{texts::kChangesReportSheet, {}, {}};
    // Column 0 (the line number) is a Count, columns 5 and above are Amounts and the others are
    // Text, whatever ReportHeadings() returns.
    for (int c = 0; c < headings.size(); ++c) {
        report.columns << ReportColumn{headings[c], c == 0   ? ColumnKind::Count
                                                    : c >= 5 ? ColumnKind::Amount
                                                             : ColumnKind::Text};
    }
    for (const journal::ReportEntry& line : changes.report) {
        report.rows << QStringList{Count(line.line), line.newPart,  line.code,    line.name,
                                   line.model,       line.oldPrice, line.newPrice};
    }
    sheets << report;
    office::ReportChart chart;
    // The chart sits on sheet 0, the summary. It reads category names from column 0 and counts
    // from column 1 over the kPriceBands band rows; with 5 bands and firstBand at 14, it spans
    // rows 14 to 18.
    chart.sheet = 0;
    chart.title = texts::kChangesChartTitle;
    chart.firstRow = firstBand;
    chart.lastRow = firstBand + journal::kPriceBands - 1;
    chart.categoryColumn = 0;
    chart.valueColumn = 1;
    // Anchored at row 1, column 3, to the right of the summary's two columns.
    chart.anchorRow = 1;
    chart.anchorColumn = 3;
    // Every sheet is passed along, including a sheet that has no rows.
    office::WriteWorkbook(path, sheets, chart);
}

}  // namespace velthorn
