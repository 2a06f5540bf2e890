#pragma once
// A supplier's file named where the window expects its price list: prepared into
// PriceList_<brand>.db in the same folder, with the supplier's profile beside the file
// (<name>.profile.ini, read when there and written with the operator's choice of columns) and the
// rows not taken beside it too (<name>.rejects.csv).
#include <QString>

#include "form/SupplierFiles.h"

namespace velthorn::prepare {

// The rows the window shows of the file.
inline constexpr int kPreviewRows = 20;

// Where a supplier's file keeps its profile, its rows not taken, and the price list prepared
// from it for the brand.
QString ProfileBeside(const QString& supplierFile);
QString RejectsBeside(const QString& supplierFile);
QString ListBeside(const QString& supplierFile, const QString& brand);

class PrepareBeside : public SupplierFiles {
  public:
    // A database file (SQLite, Access) is a price list, whatever its name; a workbook (ZIP,
    // OLE2) is a supplier's file, whatever its name; other content is a supplier's text file when
    // its name says so (.csv, .txt, .tsv, or a workbook's name), else it is left to open as a
    // price list, as before.
    bool IsSupplierFile(const QString& path) const override;
    SupplierPreview Preview(const QString& path, const QString& brand) override;
    PreparedSupplierFile Prepare(const SupplierPreview& preview,
                                 const std::function<void(qint64)>& progress) override;
};

}  // namespace velthorn::prepare
