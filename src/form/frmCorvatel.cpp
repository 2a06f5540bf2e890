#include "form/frmCorvatel.h"

#include <cmath>

#include "base/Error.h"
#include "form/Texts.h"
#include "journal/JournalRun.h"
#include "merge/MergeEngine.h"

namespace velthorn {

frmCorvatel::frmCorvatel(FormView& view, QString brand)
    : view_(view), buildBrand_(std::move(brand)), progress_(view) {}

frmCorvatel::~frmCorvatel() = default;

void frmCorvatel::Form_Load() {
    // Compact: only the settings and the two progress lines show; the grid stays below.
    view_.SetHeight(4080);
    view_.SetLeft(static_cast<int>(std::lround(view_.ScreenWidth() / 2.0 - view_.Width() / 2.0)));
    view_.SetTop(static_cast<int>(std::lround(view_.ScreenHeight() / 6.0)));
    strBrand = buildBrand_;
    progress_.SetBrand(strBrand);
    view_.SetCaption(texts::kCaptionPrefix + strBrand);
    view_.SetText(Control::chkLikelAt, texts::kChkLikelAtPrefix + strBrand);
    view_.SetText(Control::txtDataSarnovik, texts::kDefaultDataPath);
    view_.SetText(Control::txtPriceList,
                  texts::kDefaultPriceListPrefix + strBrand + texts::kPriceListExtension);
    InitDetailGrid();
}

void frmCorvatel::Form_Unload() {
    // The program ends at once, also in the middle of a run. Rows completed before are kept:
    // what the connections still hold of them is committed, a row cut off is undone.
    for (CreatedOnFirstUse<sql::Connection>* connection : {&cnData, &cnPriceList}) {
        try {
            if (connection->IsNothing() || (*connection)->State() != sql::adStateOpen) continue;
            if ((*connection)->InTransaction()) (*connection)->RollbackTrans();
            (*connection)->CommitBatch();
        } catch (...) {
            // Ending the program is not held up by a database that no longer answers.
        }
    }
    // The run's record says it was stopped; what was committed is in it.
    try {
        EndJournal(journal::kStopped);
    } catch (...) {
    }
    productLock_.reset();
    view_.EndProgram();
}

void frmCorvatel::InitDetailGrid() {
    view_.GridClear();
    view_.GridSetCols(8);
    view_.GridSetRows(kDetailGridRows);
    view_.GridSetFixed(1, 1);
    for (int col = 1; col <= 5; ++col)
        view_.GridSetColAlignment(col, flexAlignLeftCenter);
    view_.GridSetColWidth(0, 1);
    view_.GridSetColWidth(1, 1200);
    view_.GridSetColWidth(2, 1200);
    view_.GridSetColWidth(3, 2700);
    view_.GridSetColWidth(5, 1800);
    view_.GridSetColWidth(6, 1300);
    view_.GridSetColWidth(7, 1300);
    view_.GridSetColWidth(4, static_cast<int>(std::lround(view_.GridWidth() - 9890.0)));
    for (int col = 1; col <= 7; ++col)
        view_.GridSetText(0, col, texts::kGridHeadings[col - 1]);
}

merge::MergeContext frmCorvatel::MergeContextOf() {
    progress_.SetBrand(strBrand);
    return merge::MergeContext{cnPriceList,
                               cnData,
                               rsList,
                               rsData,
                               rsCheck,
                               statements,
                               [this] { RenewDataConnection(); },
                               strBrand,
                               lngBrandID,
                               strVersion,
                               progress_,
                               summary_,
                               report_,
                               today};
}

}  // namespace velthorn
