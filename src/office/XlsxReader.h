#pragma once
// The rows of one sheet of an .xlsx workbook, streamed: the sheet's XML is inflated and parsed a
// buffer at a time, so that memory does not grow with the sheet; only the shared strings are
// held, compactly. Every part is read within the limits of ReadLimits.h. The rows are those a
// spreadsheet program shows: the <row> elements of the sheet's <sheetData>, nothing outside it.
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>

#include "office/SharedStrings.h"
#include "office/SheetRows.h"
#include "office/XlsxStyles.h"
#include "office/XmlGuard.h"
#include "office/ZipReader.h"

namespace velthorn::office {

// A cell reference's column ("B7" is 1, "AA1" is 26), or -1 when it is no cell reference.
qsizetype ColumnOfReference(QStringView reference);

class XlsxReader : public SheetRows {
  public:
    // Opens the workbook and the sheet of that name (the first sheet when the name is empty).
    // Raises, naming the file, when it is no workbook, is damaged, is beyond the limits, or has
    // no such sheet (the message lists the sheets it has). `stop` is asked while it reads.
    explicit XlsxReader(const QString& path, const QString& sheet = QString(), StopCheck stop = {});
    ~XlsxReader() override;

    const QStringList& sheetNames() const { return sheetNames_; }
    const QString& sheetName() const { return sheetName_; }
    bool Next(SheetRow& row) override;

  private:
    void ReadWorkbook(const QString& wanted);
    void ReadCell(SheetRow& row, qsizetype& column, qsizetype& characters, bool& valued);
    // Reads past the element just started, its content counted as elements without a value.
    void SkipElement();
    void CountIdle();
    bool MainNamespace() const;
    [[noreturn]] void Fail(const QString& why) const;
    [[noreturn]] void Refuse(const QString& why) const;
    void Check() const;  // raises with what the guard or the XML reader found wrong

    ZipReader zip_;
    StopCheck stop_;
    QStringList sheetNames_;
    QString sheetName_;
    QString sheetPart_;
    bool date1904_ = false;
    SharedStrings strings_;
    XlsxStyles styles_;
    std::unique_ptr<ZipEntryDevice> device_;
    std::unique_ptr<XmlGuard> guard_;
    QXmlStreamReader xml_;
    bool inSheetData_ = false;
    bool finished_ = false;
    qint64 lastRow_ = 0;
    qint64 idle_ = 0;
};

}  // namespace velthorn::office
