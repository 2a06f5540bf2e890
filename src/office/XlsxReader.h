#pragma once
// The rows of one sheet of an .xlsx workbook, streamed: the sheet's XML is inflated and parsed a
// buffer at a time, so that memory does not grow with the sheet; only the shared strings are
// held, compactly.
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>

#include "office/SharedStrings.h"
#include "office/SheetRows.h"
#include "office/XlsxStyles.h"
#include "office/ZipReader.h"

namespace velthorn::office {

// A cell reference's column ("B7" is 1, "AA1" is 26), or -1 when it is no cell reference.
qsizetype ColumnOfReference(QStringView reference);

class XlsxReader : public SheetRows {
  public:
    // Opens the workbook and the sheet of that name (the first sheet when the name is empty).
    // Raises, naming the file, when it is no workbook, is damaged, or has no such sheet (the
    // message lists the sheets it has).
    explicit XlsxReader(const QString& path, const QString& sheet = QString());
    ~XlsxReader() override;

    const QStringList& sheetNames() const { return sheetNames_; }
    const QString& sheetName() const { return sheetName_; }
    bool Next(SheetRow& row) override;

  private:
    struct Sheet {
        QString name;
        QString part;
    };
    void ReadCell(SheetRow& row, qsizetype& column);
    [[noreturn]] void Fail(const QString& why) const;

    ZipReader zip_;
    QStringList sheetNames_;
    QString sheetName_;
    QString sheetPart_;
    bool date1904_ = false;
    SharedStrings strings_;
    XlsxStyles styles_;
    std::unique_ptr<ZipEntryDevice> device_;
    QXmlStreamReader xml_;
    qint64 lastRow_ = 0;
};

}  // namespace velthorn::office
