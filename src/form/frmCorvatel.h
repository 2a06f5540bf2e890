#pragma once
// The window's form: its run-time state and the update run of its button. It owns no widget:
// what it shows and reads goes through its FormView. The merge itself is a merge engine's
// (merge/MergeEngine.h), which the form holds for a run and feeds with its state; the database
// procedures are db/'s. Each procedure of the form is declared below under the heading of the
// file that defines it.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "db/DataConnection.h"
#include "form/FormView.h"
#include "form/RunProgress.h"
#include "form/RunSummary.h"
#include "form/SupplierFiles.h"
#include "journal/RunChanges.h"
#include "merge/BulkOptions.h"
#include "merge/MergeContext.h"
#include "sql/Connection.h"
#include "sql/CreatedOnFirstUse.h"
#include "sql/ProductFileLock.h"
#include "sql/Recordset.h"
#include "sql/StatementText.h"

namespace velthorn {

namespace merge {
class MergeEngine;
}
namespace journal {
class JournalRun;
}

// How the last update run ended.
enum class RunEnd {
    None,
    PathMessage,
    InUse,  // another run or a restore holds the product file
    VersionRejected,
    BrandNotFound,
    NotPrepared,  // the supplier's file in the price-list box could not be prepared
    Cancelled,    // the operator cancelled the supplier's columns
    Finished,
    Failed
};

class frmCorvatel {
  public:
    frmCorvatel(FormView& view, QString brand);
    ~frmCorvatel();
    FormView& view() { return view_; }
    // Today, for the date stamp; tests fix it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // ---- form/frmCorvatel.cpp: opening and closing the window, the grid
    void Form_Load();
    void Form_Unload();
    void InitDetailGrid();
    // What a merge engine works with: the form's connections, record sets and statement text,
    // the version and brand read, its progress, counts and report. The run's engine gets it; a
    // test hands it to an engine of its own.
    merge::MergeContext MergeContextOf();

    // ---- form/UpdateRun.cpp: the update run, its steps and its one failure path
    void cmdUpDate_Click();
    void RunUpdateSteps();
    RunEnd lastRunEnd() const { return lastRunEnd_; }
    // The error text of the last failure (empty unless the run ended in its failure path).
    const QString& lastFailure() const { return lastFailure_; }
    // What the last run did, and the change report it left.
    const RunSummary& summary() const { return summary_; }
    const merge::ChangeReport& report() const { return report_; }
    // A preview: the run is undone at its end (the connection layer holds it all), and no
    // backup is written.
    void SetPreview(bool preview) { preview_ = preview; }
    // The statements the run sends: one set-based statement for many rows (the bulk engine,
    // where the backend takes it), or the statements of each row in turn.
    void SetRowByRow(bool rowByRow) { rowByRow_ = rowByRow; }
    // The bulk engine's batch of list rows (tests make it small, so that every case crosses a
    // batch's edge).
    void SetBulkOptions(const merge::BulkOptions& options) { bulkOptions_ = options; }
    // Whether the last run used the bulk engine.
    bool usedBulkEngine() const { return usedBulk_; }
    // The run of the button, undone at its end: its summary and report show what it would do,
    // and the databases are left as they were.
    void RunPreview();
    // What the last update run journalled for the product database the settings name, for the
    // changes workbook; raises, saying why, where there is none.
    journal::RunChanges LastRunChanges();
    // Puts back the last run that wrote to the product database the settings name (the rows it
    // added stay), or, as a preview, tries it and rolls it back: what it did (would do) as the
    // operator reads it. Raises, saying why, where it cannot.
    struct UndoShown {
        QString title;   // which run, begun when
        QString counts;  // a line per count
        QString lines;   // the rows not simply put back, a line each
    };
    UndoShown UndoLastRun(bool preview);
    // What prepares a supplier's file named in the price-list box; without it the file named
    // there is taken for a price list as it is.
    void SetSupplierFiles(SupplierFiles* supplierFiles) { supplierFiles_ = supplierFiles; }

  private:
    bool LockProductFile(QString* holder);
    void BackUpProductFile();
    void BackUpAccessFile();
    void FailurePath(const QString& error);

    // ---- form/RunJournal.cpp: the run's record in the product database's journal
    // The journal of the product database the window's settings name.
    QString JournalPath();
    // The product database as the window's settings name it.
    db::DataSettings DataSettings() const;
    // Begins the run's record before its first write (not for a preview) and shows the
    // product connection's changes to it from now on.
    void BeginJournal(const QString& engine);
    // Ends the record with the run's outcome, counts and report; the summary names it.
    void EndJournal(const QString& outcome);

  public:
    // ---- form/PrepareFirst.cpp: a supplier's file prepared into a price list beside it
    // False when the run stops here (the operator cancelled, or the file gave no list); else
    // `priceListPath` names the price list to run on.
    bool PrepareSupplierFile(QString& priceListPath);

    // ---- form/DatabaseSteps.cpp: the product database as the window's settings name it, its
    // schema version and the brand's identifier (db/ does the work)
    void OpenDataConnection();
    void OpenAccessConnection();
    // Close and release cnData when open, then open it afresh.
    void RenewDataConnection();
    bool CheckDataVersion();
    void GetBrandID();

    // ---- the window's data model
    CreatedOnFirstUse<sql::Connection> cnPriceList{QStringLiteral("cnPriceList")};
    CreatedOnFirstUse<sql::Connection> cnData{QStringLiteral("cnData")};
    CreatedOnFirstUse<sql::Recordset> rsList;
    CreatedOnFirstUse<sql::Recordset> rsData;
    CreatedOnFirstUse<sql::Recordset> rsCheck;
    sql::StatementText statements;  // strSQL
    int32_t lngBrandID = 0;
    QString strBrand;
    QString strVersion;

  private:
    // ---- the form's own state
    FormView& view_;
    QString buildBrand_;
    RunProgress progress_;
    std::unique_ptr<sql::ProductFileLock> productLock_;
    RunSummary summary_;
    merge::ChangeReport report_;
    std::unique_ptr<merge::MergeContext> context_;  // what the run's engine works with
    std::unique_ptr<merge::MergeEngine> engine_;
    std::unique_ptr<journal::JournalRun> journal_;  // the record of the run at hand
    bool preview_ = false;
    SupplierFiles* supplierFiles_ = nullptr;
    bool rowByRow_ = false;
    merge::BulkOptions bulkOptions_;
    bool usedBulk_ = false;
    RunEnd lastRunEnd_ = RunEnd::None;
    QString lastFailure_;
};

}  // namespace velthorn
