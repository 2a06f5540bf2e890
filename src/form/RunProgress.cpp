/*
 * Turns the merge's progress calls into what the form view shows. Show builds a stage line from
 * the stage text, the brand and, for chunked stages, the chunk and percent, and writes it to
 * txtQTY. Report lines are written into grid rows by their line number, and the grid grows as they
 * arrive.
 */
#include "form/RunProgress.h"

#include "base/Text.h"
#include "form/Texts.h"

namespace velthorn {

using merge::Stage;

void RunProgress::Show(Stage stage, int16_t chunk, qint64 percent) {
    // Example: chunk 3 and percent 45 give the stage text and brand followed by "_3  45" and
    // kPercent.
    const QString ofChunk = QStringLiteral("_") + QString::number(chunk) + QStringLiteral("  ");
    const QString percentText = QString::number(percent) + texts::kPercent;
    QString line;
    switch (stage) {
        case Stage::Transferring:
            line = texts::kTransferring + brand_;
            break;
        case Stage::ChangingPrices:
            line = texts::kChangingPrices + brand_ + ofChunk + percentText;
            break;
        case Stage::ChangingPricesAll:
            line = texts::kChangingPrices + brand_ + texts::kAllSuffix + percentText;
            break;
        case Stage::AddingNew:
            line = texts::kAddingNew + brand_ + ofChunk + percentText;
            break;
        case Stage::AddingNewDone:
            line = texts::kAddingNew + brand_ + texts::kHundredPercent;
            break;
        case Stage::CheckingStart:
            line = texts::kCheckingStart + brand_;
            break;
        case Stage::Checking:
            line = texts::kChecking + brand_ + ofChunk + percentText;
            break;
        case Stage::CheckingDone:
            line = texts::kChecking + brand_ + texts::kHundredPercent;
            break;
        case Stage::Regrouping:
            line = texts::kRegrouping + brand_;
            break;
    }
    view_.SetText(Control::txtQTY, line);
}

void RunProgress::ShowPart(const QString& line) {
    view_.SetText(Control::txtPartNO, line);
}

void RunProgress::Pump() {
    view_.DoEvents();
}

QStringList ReportCells(const merge::ReportLine& line) {
    return {QString::number(line.number),
            line.isNew ? texts::kNewMark : QString(),
            line.part,
            line.name,
            line.model,
            line.oldAmount ? line.oldAmount->toString() : QString(),
            line.newAmount.toString()};
}

QStringList ReportHeadings() {
    QStringList headings;
    for (const QString& heading : texts::kGridHeadings)
        headings << TrimBlanks(heading);
    return headings;
}

void RunProgress::AddReportLine(const merge::ReportLine& line) {
    const int row = line.number;
    if (row == view_.GridRows() - 1) view_.GridSetRows(view_.GridRows() + 1);
    const QStringList cells = ReportCells(line);
    // Column 0, the narrow fixed column, is left untouched.
    for (int col = 1; col <= 7; ++col)
        view_.GridSetText(row, col, cells[col - 1]);
    view_.DoEvents();
}

void RunProgress::ClearDetailLines() {
    view_.GridSetRows(kDetailGridRows);
    // Row 0, which holds the headings, is kept; every cell of the other rows, column 0 included,
    // is emptied.
    for (int row = 1; row < view_.GridRows(); ++row) {
        for (int col = 0; col < view_.GridCols(); ++col)
            view_.GridSetText(row, col, QString());
    }
}

}  // namespace velthorn
