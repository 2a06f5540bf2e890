// A supplier's own file in the price-list box: the run prepares it into a price list beside it
// first, the operator seeing its first rows and choosing its columns, and then goes on with the
// list. A price list named there is run on as it is.
#include "base/Error.h"
#include "form/Texts.h"
#include "form/frmCorvatel.h"

namespace velthorn {

bool frmCorvatel::PrepareSupplierFile(QString& priceListPath) {
    if (!supplierFiles_ || !supplierFiles_->IsSupplierFile(priceListPath)) return true;
    // Nothing of the run has begun: the operator may correct the file and press the button again.
    const auto stop = [this](const QString& detail) {
        view_.MsgBox(texts::kSupplierFileNotPrepared, vbExclamation, detail);
        lastRunEnd_ = RunEnd::NotPrepared;
        return false;
    };
    SupplierPreview preview;
    try {
        preview = supplierFiles_->Preview(priceListPath, strBrand);
    } catch (const VelthornError& error) {
        return stop(error.message());
    }
    if (!view_.ChooseSupplierColumns(preview)) {
        lastRunEnd_ = RunEnd::Cancelled;
        return false;
    }
    const auto progress = [this](qint64 rows) {
        view_.SetText(Control::txtQTY, texts::PreparingSupplierFile(QString::number(rows)));
        view_.DoEvents();
    };
    progress(0);
    PreparedSupplierFile prepared;
    try {
        prepared = supplierFiles_->Prepare(preview, progress);
    } catch (const VelthornError& error) {
        return stop(error.message());
    }
    progress(prepared.read);
    if (prepared.written == 0) {
        // An empty list would run through and change nothing: the operator is told instead.
        return stop(texts::kSupplierNoRowsTaken + u'\n' + PreparedText(prepared));
    }
    summary_.prepared = prepared;
    priceListPath = prepared.list;
    return true;
}

}  // namespace velthorn
