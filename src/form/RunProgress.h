#pragma once
// What the merge says of its progress, as the window shows it: the stage line in txtQTY (the
// texts of Texts.h), the part line in txtPartNO, and the change report's lines in the grid.
#include <QString>
#include <QStringList>

#include "form/FormView.h"
#include "merge/MergeContext.h"

namespace velthorn {

// The change-report grid's rows as the window opens it, the heading row included.
inline constexpr int kDetailGridRows = 30;

// A report line's cells as the grid shows them in its columns 1 to 7 (and the report files
// hold them): the line number, the new-part mark, the part, name, model, old and new amount.
QStringList ReportCells(const merge::ReportLine& line);
// The grid's headings of those columns, without their blanks.
QStringList ReportHeadings();

class RunProgress : public merge::ProgressSink {
  public:
    explicit RunProgress(FormView& view) : view_(view) {}
    // The brand the stage lines name.
    void SetBrand(const QString& brand) { brand_ = brand; }

    void Show(merge::Stage stage, int16_t chunk = 0, qint64 percent = -1) override;
    void ShowPart(const QString& line) override;
    void Pump() override;
    void StartReport() override { ClearDetailLines(); }
    // The line at its grid row (the report's line number), the grid grown by a row when the line
    // reaches its last row.
    void AddReportLine(const merge::ReportLine& line) override;

    // A later report must not leave the lines of an earlier, longer one below it: the grid goes
    // back to its opening rows, with the heading and the layout kept.
    void ClearDetailLines();

  private:
    FormView& view_;
    QString brand_;
};

}  // namespace velthorn
