#pragma once
// What a merge engine works with: the window's connections, record sets and statement text, the
// facts of the run (version, brand), and where it reports what it does (progress as data, counts,
// the change report). The form fills it and holds the engine; nothing here knows the window.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

#include "merge/ChangeReport.h"
#include "schema/Versions.h"
#include "sql/Connection.h"
#include "sql/CreatedOnFirstUse.h"
#include "sql/Recordset.h"
#include "sql/StatementText.h"

namespace velthorn::merge {

// What a run did, counted as it goes (the run's summary shows it).
struct MergeCounts {
    int64_t listRows = 0;             // rows of the chunk tables read by the transfer
    int64_t partsUpdated = 0;         // part rows written by the merge (each time they are)
    int64_t protectedUpdated = 0;     // of them, protected rows: prices only
    int64_t insertedOwn = 0;          // new part rows: the staged numbers themselves
    int64_t insertedReplacement = 0;  //                their replacement numbers
    int64_t insertedAlternate = 0;    //                their alternate numbers
    int64_t groupsRewritten = 0;      // alternate-number groups written anew
    int64_t secondPassRows = 0;       // list rows copied for the second pass
    int64_t reportLines = 0;          // lines of the change report
};

// The steps a progress line names; the screen words them.
enum class Stage {
    Transferring,       // a transfer pass begins
    ChangingPrices,     // a chunk's rows merged (with its number and percentage)
    ChangingPricesAll,  // the second pass's rows merged (percentage)
    AddingNew,          // a chunk's staged parts added (number, percentage)
    AddingNewDone,      // every staged part added
    CheckingStart,      // a check pass begins
    Checking,           // a chunk's rows checked (number, percentage)
    CheckingDone,       // a check pass ended
    Regrouping,         // the brand's groups reorganised
};

class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    // The stage line: the chunk (0 where none) and the percentage (-1 where none).
    virtual void Show(Stage stage, int16_t chunk = 0, qint64 percent = -1) = 0;
    // The part line: the part at hand.
    virtual void ShowPart(const QString& line) = 0;
    // Lets the screen process what is pending (and hear a request to stop).
    virtual void Pump() = 0;
    // A report begins anew: the lines of an earlier one go.
    virtual void StartReport() = 0;
    // A line of the change report, shown as it is made.
    virtual void AddReportLine(const ReportLine& line) = 0;
};

struct MergeContext {
    CreatedOnFirstUse<sql::Connection>& cnPriceList;
    CreatedOnFirstUse<sql::Connection>& cnData;
    CreatedOnFirstUse<sql::Recordset>& rsList;
    CreatedOnFirstUse<sql::Recordset>& rsData;
    CreatedOnFirstUse<sql::Recordset>& rsCheck;
    sql::StatementText& statements;  // strSQL
    // Closes, releases and opens cnData afresh, as the window's settings say how.
    std::function<void()> renewData;
    // The window's brand, the brand's identifier and the schema version text, as read.
    const QString& strBrand;
    const int32_t& lngBrandID;
    const QString& strVersion;
    ProgressSink& progress;
    MergeCounts& counts;
    ChangeReport& report;
    // Today, for the date stamp of a new part row.
    std::function<QDate()> today;

    const schema::VersionInfo& Version() const { return schema::RequireVersion(strVersion); }
};

}  // namespace velthorn::merge
