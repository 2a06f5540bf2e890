#pragma once
// The window's form: every piece of run-time state and every procedure of the update run. It owns
// no widget; what it shows and reads goes through its FormView. Each procedure is defined in the
// folder of its subsystem (merge/UpdatePart.cpp defines UpdatePart), and declared below under
// the heading of that file.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "form/BuildBrand.h"
#include "form/CreatedOnFirstUse.h"
#include "form/FormView.h"
#include "form/RunSummary.h"
#include "form/SupplierFiles.h"
#include "schema/BulkStatements.h"
#include "schema/Currency.h"
#include "schema/Layouts.h"
#include "sql/Connection.h"
#include "sql/ProductFileLock.h"
#include "sql/Recordset.h"

namespace velthorn {

namespace schema {
struct VersionInfo;
namespace pricelist {
struct ListRow;
}
}  // namespace schema
namespace merge {
struct StoredPrices;
class RowBatch;
}  // namespace merge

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

// A part row that matches the part being updated.
struct MatchEntry {
    int16_t UpRec = 0;
    int32_t PartID = 0;
    QString Unused;
};

// The change-report grid's rows as the window opens it, the heading row included.
inline constexpr int kDetailGridRows = 30;

// A write is read back this many times before the run gives up on it.
inline constexpr int kReadBackAttempts = 3;

// The form is the house's table of contents: its procedures are grouped below by the file that
// defines them, one heading per file, from the form itself down to the merge; the window's data
// model and the form's own state close it.
class frmCorvatel {
  public:
    explicit frmCorvatel(FormView& view, QString brand = BuildBrand());
    FormView& view() { return view_; }
    // Today, for the date stamp; tests fix it.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // ---- form/frmCorvatel.cpp: opening and closing the window, the grid, statement helpers
    void Form_Load();
    void Form_Unload();
    void InitDetailGrid();

  private:
    // A later report starts on an empty grid.
    void ClearDetailLines();
    const schema::VersionInfo& Version() const;
    // Every statement is assembled in strSQL, then opened in the record set on the connection.
    void OpenSql(sql::Recordset& recordset, sql::Connection& connection, const QString& statement);
    // ... or executed on the connection.
    void ExecuteSql(sql::Connection& connection, const QString& statement,
                    qint64* recordsAffected = nullptr);
    // Write, then read back: `write` runs, then the statement `readBack` gives is opened in
    // rsCheck on the connection; both are repeated while it finds nothing, at most
    // kReadBackAttempts times, and then the run fails saying that `what` cannot be read back.
    void WriteAndReadBack(sql::Connection& connection, const std::function<void()>& write,
                          const std::function<QString()>& readBack,
                          const std::function<QString()>& what);

  public:
    // ---- form/UpdateRun.cpp: the update run, its steps and its one failure path
    void cmdUpDate_Click();
    void RunUpdateSteps();
    RunEnd lastRunEnd() const { return lastRunEnd_; }
    // The error text of the last failure (empty unless the run ended in its failure path).
    const QString& lastFailure() const { return lastFailure_; }
    // What the last run did.
    const RunSummary& summary() const { return summary_; }
    // A preview: the run is undone at its end (the connection layer holds it all), and no
    // backup is written.
    void SetPreview(bool preview) { preview_ = preview; }
    // The statements the run sends: one set-based statement for many rows (the bulk engine,
    // where the backend takes it), or the statements of each row in turn.
    void SetRowByRow(bool rowByRow) { rowByRow_ = rowByRow; }
    // Whether the last run used the bulk engine.
    bool usedBulkEngine() const { return bulk_.has_value(); }
    // The run of the button, undone at its end: its summary and report show what it would do,
    // and the databases are left as they were.
    void RunPreview();
    // What prepares a supplier's file named in the price-list box; without it the file named
    // there is taken for a price list as it is.
    void SetSupplierFiles(SupplierFiles* supplierFiles) { supplierFiles_ = supplierFiles; }

  private:
    bool LockProductFile(QString* holder);
    void BackUpProductFile();
    void FailurePath(const QString& detail);

  public:
    // ---- form/PrepareFirst.cpp: a supplier's file prepared into a price list beside it
    // False when the run stops here (the operator cancelled, or the file gave no list); else
    // `priceListPath` names the price list to run on.
    bool PrepareSupplierFile(QString& priceListPath);

    // ---- db/DataConnection.cpp: the product-database connection
    void OpenDataConnection();
    void OpenAccessConnection();
    // Close and release cnData when open, then open it afresh.
    void RenewDataConnection();

    // ---- db/VersionAndBrand.cpp: the schema version and the brand's identifier
    bool CheckDataVersion();
    void GetBrandID();

    // ---- db/NextID.cpp: identifier allocation
    int32_t NextID(const QString& name);
    // Why the last NextID gave 0 (it swallows the error itself).
    const QString& nextIdFailure() const { return nextIdFailure_; }

    // ---- merge/TransferPriceList.cpp: the two transfer passes
    void TransferPriceList();
    void TransferPriceListAll();

  private:
    // Fills intChunk from the chunk index open in rsList, and closes it.
    void ReadChunkList();
    // Opens the chunk index on cnPriceList (in Count order), fills intChunk from it and calls
    // `chunk` with each number in turn; an empty index calls it for none.
    void ForEachChunk(const std::function<void(int16_t)>& chunk);

  public:
    // ---- merge/UpdatePart.cpp: one list part merged into the part tables, or staged
    void UpdatePart(const QString& Kind, const QString& PartNO, const QString& lKind,
                    const QString& lAtNO, const QString& AKind, const QString& AltNO,
                    const QString& EName, const QString& TName, const QString& Model,
                    const QString& Import, schema::Currency Price, schema::Currency Sale);

    // ---- merge/AddNewPart.cpp: the staged parts inserted with the version's record layout
    int AddNewPart(int16_t n);
    int AddNewPartV31(int16_t n);
    int AddNewPartV33(int16_t n);
    int AddNewPartV34(int16_t n);
    int AddNewPartV42(int16_t n);
    int AddNewPartV43(int16_t n);
    int AddNewPartV45(int16_t n);
    int AddNewPartV46(int16_t n);
    int AddNewPartP43(int16_t n);
    int AddNewPartP44(int16_t n);
    int AddNewPartP45(int16_t n);
    int AddNewPartP46(int16_t n);
    int AddNewPartP48(int16_t n);
    int AddNewPartP49(int16_t n);
    int AddNewPartP52(int16_t n);
    int AddNewPartP61(int16_t n);
    int AddNewPartP64(int16_t n);

  private:
    // The layout procedure every AddNewPart... entry point hands its layout to.
    int AddNewPartWithLayout(schema::Layout layout, int16_t n);

  public:
    // ---- merge/AltGroups.cpp: alternate-number groups and factory links
    int CopyAltAndFactory(int32_t own, int32_t replacement, int32_t alternate);
    void RebuildAltGroups();
    int OpenAltGroup(int32_t brandID, int32_t partID);
    int OpenFactoryLinks(int32_t brandID, int32_t partID);
    void ClearDuplicateAltIDs();
    void ClearDuplicateFacIDs();

    // ---- merge/PriceCheck.cpp: the price check and the change report
    void CheckPrices();
    int16_t HasPriceListAll();
    void ComparePrices();

  private:
    // One line of the change report, at the grid's row `reportRow` (the grid grows as needed).
    void WriteReportLine(int reportRow, const schema::pricelist::ListRow& row,
                         const merge::StoredPrices& stored);
    // The walk of both checking passes: every row of every chunk, its progress, the lookup of
    // its stored prices and the difference rule; `onDifference` gets each row that differs.
    void CheckListRows(bool renewPerChunk,
                       const std::function<void(const schema::pricelist::ListRow&,
                                                const merge::StoredPrices&)>& onDifference);

    // ---- merge/bulk/BulkEngine.cpp: which engine the run takes
    // The bulk engine where the product connection's backend takes it, else the rows in turn.
    void ChooseEngine();

  public:
    // ---- merge/bulk/BulkTransfer.cpp: the transfer passes, many rows to a statement
    void BulkTransferPriceList();
    void BulkTransferPriceListAll();

  private:
    // The work tables of the calls, made afresh on the connection.
    void BulkPrepareCallTables();
    // The inserts of calls into vt_calls, several rows to a statement.
    merge::RowBatch BulkCallBatch();
    // A pass's percentage and the part it has reached (the check passes show theirs too).
    void BulkShowProgress(const QString& stage, int32_t counter, int32_t total,
                          const schema::pricelist::ListRow& row, const QString& gap);
    // The calls of one list row (its own number, and its replacement and alternate numbers
    // where `withSlots`) staged as rows of vt_calls.
    void BulkAddCalls(merge::RowBatch& calls, const schema::pricelist::ListRow& row,
                      int64_t rowIndex, bool withSlots);
    // Merges the staged calls into the part tables and stages the parts they did not find. A
    // part row that cannot be read stops the merge at the list row of the first call that found
    // it: the rows before are merged, then the error is raised.
    void BulkMergeCalls();

  public:
    // ---- merge/bulk/BulkAddNewPart.cpp: the staged parts added a batch at a time
    int BulkAddNewPart(int16_t n);

    // ---- merge/bulk/BulkPriceCheck.cpp: the checks, a batch of rows to a lookup
    void BulkCheckPrices();
    void BulkComparePrices();

  private:
    void BulkCheckListRows(bool renewPerChunk,
                           const std::function<void(const schema::pricelist::ListRow&,
                                                    const merge::StoredPrices&)>& onDifference,
                           const std::function<void()>& afterChunk);

  public:
    // ---- merge/bulk/BulkAltGroups.cpp: the groups reorganised in one pass
    void BulkRebuildAltGroups();

    // ---- the window's data model
    CreatedOnFirstUse<sql::Connection> cnPriceList{QStringLiteral("cnPriceList")};
    CreatedOnFirstUse<sql::Connection> cnData{QStringLiteral("cnData")};
    CreatedOnFirstUse<sql::Recordset> rsList;
    CreatedOnFirstUse<sql::Recordset> rsData;
    CreatedOnFirstUse<sql::Recordset> rsCheck;
    QString strSQL;
    int32_t lngBrandID = 0;
    QString strBrand;
    QString strVersion;
    std::vector<int32_t> lngAltPartID;
    int32_t lngAltCount = 0;
    std::vector<int32_t> lngGroupPartID;
    int32_t lngGroupCount = 0;
    std::vector<int32_t> lngFacID;
    int32_t lngFacCount = 0;
    std::vector<int16_t> intChunk;
    int32_t lngChunkCount = 0;
    std::vector<MatchEntry> udtMatch;
    int32_t lngMatchCount = 0;

  private:
    // ---- the form's own state
    FormView& view_;
    QString buildBrand_;
    std::unique_ptr<sql::ProductFileLock> productLock_;
    RunSummary summary_;
    bool preview_ = false;
    SupplierFiles* supplierFiles_ = nullptr;
    bool rowByRow_ = false;
    std::optional<schema::bulk::Dialect> bulk_;
    // Calls (by their row's first call) whose Thai name is too long for its search key.
    std::vector<std::pair<int64_t, QString>> thaiKeyFailures_;
    RunEnd lastRunEnd_ = RunEnd::None;
    QString nextIdFailure_;
    QString lastFailure_;
};

}  // namespace velthorn
