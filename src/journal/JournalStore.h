#pragma once
// The journal of one product database: a SQLite file of the tool's own that holds every run that
// wrote to the product (an update run, an undo), how it ended, its list file and counts, the
// rows it changed with their values before and after, and the change report it showed. Written
// through SQLite's own interface; each write is one transaction, committed to disk before it
// returns (the product's commit waits for it).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "journal/RowChange.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velthorn::journal {

inline const QString kKindUpdate = QStringLiteral("update");
inline const QString kKindUndo = QStringLiteral("undo");
inline const QString kFinished = QStringLiteral("finished");
inline const QString kFailed = QStringLiteral("failed");
inline const QString kStopped = QStringLiteral("stopped");

// What a run counted: an update run the merge's counts, an undo what it put back.
struct RunCounts {
    int64_t listRows = 0;
    int64_t partsUpdated = 0;
    int64_t protectedUpdated = 0;
    int64_t insertedOwn = 0;
    int64_t insertedReplacement = 0;
    int64_t insertedAlternate = 0;
    int64_t groupsRewritten = 0;
    int64_t secondPassRows = 0;
    int64_t reportLines = 0;
    int64_t putBack = 0;       // undo: rows put back as they were
    int64_t leftAlone = 0;     // undo: rows changed since, left as they are
    int64_t addedRemoved = 0;  // undo: rows the run added, removed
    int64_t addedKept = 0;     // undo: rows the run added, kept
};

// The price list a run read.
struct ListFile {
    QString name;  // the file's path as given
    int64_t size = -1;
    QString sha256;  // hex
};

struct RunRecord {
    int64_t run = 0;
    QString kind;        // kKindUpdate or kKindUndo
    int64_t undoes = 0;  // the run an undo put back
    QDateTime started, ended;
    QString outcome;  // kFinished, kFailed, kStopped; empty while it runs
    QString product;  // the product database, as the run named it
    QString engine;
    ListFile list;
    bool rowsSeen = true;  // false: the run's row changes could not be seen (none are held)
    QString unseenWhy;
    RunCounts counts;
};

// A line of the change report, as the grid showed it.
struct ReportEntry {
    int64_t line = 0;
    QString newPart, code, name, model, oldPrice, newPrice;
};

// The writes of a transaction the journal took but whose commit it cannot vouch for.
struct UncertainEntry {
    int64_t seq = 0;
    std::vector<RowChange> changes;  // one per row, from its first value to its last
};

// A transaction's writes folded per row: the first value before and the last after, rows that
// end as they began left out; in the order each row was first written.
std::vector<RowChange> FoldWrites(const std::vector<RowChange>& changes);

class JournalStore {
  public:
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // Opens the journal at `path`; `create` makes it when missing. Raises, naming the file, when
    // it cannot be opened or is no journal of this tool.
    static std::unique_ptr<JournalStore> Open(const QString& path, bool create);
    const QString& path() const { return path_; }

    // --- a run's record
    int64_t BeginRun(const QString& kind, int64_t undoes, const QString& product,
                     const QString& engine, const ListFile& list, const QDateTime& started);
    void SetUnseen(int64_t run, const QString& why);
    void EndRun(int64_t run, const QString& outcome, const RunCounts& counts,
                const QDateTime& ended);
    // Runs a killed program left without an end: they stopped.
    void StopUnendedRuns();
    void AddReportLines(int64_t run, const std::vector<ReportEntry>& lines);

    // Appends the packed writes of one product transaction (ChangeLog.h): one statement, on disk
    // when this returns. They are folded into the run's changes when the journal is read.
    void Append(int64_t run, const QByteArray& tables, const QByteArray& writes);
    // Folds every appended entry, oldest first, into what its run changed so far; not the last
    // of a run that did not finish (killed, failed, or still running), which may describe a
    // commit that never happened. The readers below fold first.
    void FoldPending();
    // That last entry of a run, its writes folded per row; none when there is none.
    std::optional<UncertainEntry> UncertainOf(int64_t run);
    // Folds it into the run's changes where the product shows that it happened, else drops it.
    void Settle(int64_t run, const UncertainEntry& entry, bool happened);
    // Folds the changes into what the run changed so far: a row's first value before and last
    // value after. One transaction, on disk when this returns.
    void Merge(int64_t run, const std::vector<RowChange>& changes);

    // --- a run no hook showed: its tables before its first write, compared after its last
    // Keeps the image (TableImage.h) of the run's tables; on disk when this returns.
    void SaveImage(int64_t run, const QByteArray& image);
    std::optional<QByteArray> ImageOf(int64_t run);
    // Folds the changes found by comparing into the run's, and lets its image go: one
    // transaction.
    void MergeImage(int64_t run, const std::vector<RowChange>& changes);

    // --- reading
    std::vector<RunRecord> Runs();
    std::optional<RunRecord> Run(int64_t run);
    // The newest run of a kind (kKindUpdate, kKindUndo), or 0.
    int64_t LastRunOf(const QString& kind);
    // The finished undo runs that put `run` back.
    std::vector<int64_t> UndoneBy(int64_t run);
    // The rows a run changed, in the order it first changed them.
    std::vector<RowChange> ChangesOf(int64_t run);
    int64_t CountChanges(int64_t run);
    // The tables any run changed.
    QStringList ChangedTables();
    // The changes of one row across the runs, with the run of each, oldest run first.
    std::vector<std::pair<int64_t, RowChange>> ChangesOfRow(const QString& table,
                                                            const QByteArray& key);
    // The keys of the rows of `table` whose `column` held the text `value` before or after a
    // change.
    std::vector<QByteArray> KeysHolding(const QString& table, const QString& column,
                                        const QString& value);
    std::vector<ReportEntry> ReportLinesOf(int64_t run);

  private:
    JournalStore(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
    class Statement;
    sqlite3_stmt* Prepared(const QString& sql);
    void Exec(const QString& sql);
    [[noreturn]] void Fail(const QString& what) const;
    void CreateIfEmpty(bool created);
    static RowChange Stored(const QString& table, const QString& keyColumns, const QByteArray& key,
                            const QString& op, int64_t copies, const QByteArray& values);
    void MergeInTransaction(int64_t run, const std::vector<RowChange>& changes);
    // Writes the change as a new entry (id 0) or over the entry `id`.
    void Write(int64_t run, int64_t id, const RowChange& change);

    sqlite3* db_;
    QString path_;
    std::vector<std::pair<QString, sqlite3_stmt*>> prepared_;
};

}  // namespace velthorn::journal
