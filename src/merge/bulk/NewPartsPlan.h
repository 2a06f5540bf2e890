#pragma once
// Adding staged parts, worked out in memory a batch at a time. The staged parts are taken in the
// order the staging table gives them, each as if alone: its numbers looked up (parts added by
// earlier staged parts of the run found as well), the missing ones given identifiers (released
// ones first, then the counter) and part rows of the version's layout, and its group and factory
// links rewritten. What the batch changes is then written with a handful of statements. The
// outcome is the one of adding the staged parts one by one.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "merge/Rules.h"
#include "schema/Dialect.h"
#include "schema/Layouts.h"
#include "schema/PartRows.h"
#include "schema/PriceListStatements.h"

namespace velthorn::merge {

// Identifiers without the database: the released identifiers of the series, smallest first, then
// the counter. A failure (no pool, no counter, the counter at its end) is raised where the
// allocation would have failed, with the reason the allocation gives.
class IdSource {
  public:
    struct Loaded {
        std::vector<int32_t> released;   // as read, smallest first; 0 or less is passed over
        QString releasedFailure;         // why the released identifiers cannot be read
        std::optional<int32_t> counter;  // the counter's value; none: no row for the series
        QString counterFailure;          // why the counter cannot be read
    };
    IdSource(QString series, Loaded loaded);

    // Raises with the allocation's reason when no identifier can be given.
    int32_t Next();
    // A part that fails gives back the identifiers it took.
    struct Mark {
        size_t nextReleased, taken;
        std::optional<int32_t> counter;
    };
    Mark Here() const { return {nextReleased_, taken_.size(), loaded_.counter}; }
    void GoBack(const Mark& mark);

    // What the batch took, for writing: released identifiers, and the counter's move.
    std::vector<int32_t> TakeReleased();
    struct CounterMove {
        bool created;  // the series had no counter row
        int32_t from, to;
    };
    std::optional<CounterMove> TakeCounterMove();

  private:
    QString series_;
    Loaded loaded_;
    size_t nextReleased_ = 0;
    std::vector<int32_t> taken_;
    std::optional<int32_t> counterAtBatch_;  // the counter when the batch began
    bool counterRowAtBatch_ = false;
};

// The slots of one staged part that were resolved, and the part rows it added.
struct PlannedPart {
    int32_t own = 0, replacement = 0, alternate = 0;
};

class NewPartsPlan {
  public:
    NewPartsPlan(const schema::LayoutInfo& layout, const schema::Dialect& dialect, QString brand,
                 QString version, int32_t brandId, int32_t stamp, IdSource& ids);

    // --- one batch
    // The staged parts of the batch in their order; the ones an earlier part of the same number
    // took away (its staged rows deleted with it) are left out here.
    void StartBatch(std::vector<schema::pricelist::ListRow> staged);
    const std::vector<schema::pricelist::ListRow>& batch() const { return batch_; }
    // Where the batch's row `index` stood among the staged rows StartBatch was given.
    size_t StagedIndexOf(size_t index) const { return stagedIndex_.at(index); }
    // The keys the batch looks up, and what the database holds for them (the smallest PartID a
    // key finds; keys that find nothing are left out).
    std::set<LookupKey> KeysToLookUp() const;
    void SetFound(std::map<LookupKey, int32_t> found) { found_ = std::move(found); }
    // Resolves the slots, part by part, up to the first that fails (whose failure is kept).
    void ResolveSlots();
    // The parts whose group rows and factory links are read, and what the database holds.
    std::vector<int32_t> PartsToReadGroupsOf() const;
    struct GroupRow {
        int32_t altId;
        bool altIsPart;  // the alternate is a part of the brand as the batch begins
    };
    void SetGroups(std::unordered_map<int32_t, std::vector<GroupRow>> rows,
                   std::unordered_map<int32_t, std::vector<int32_t>> factories);
    // Rewrites the groups of the resolved parts, in order.
    void LinkGroups();

    // --- what the batch writes
    const std::vector<QVariantList>& partRows() const { return partRows_; }
    const std::vector<QVariantList>& altRows() const { return altRows_; }
    struct GroupWrite {
        int32_t partId;
        bool replace;                 // delete the part's rows first
        std::vector<int32_t> altIds;  // the rows to insert, 0 for a row without alternate
    };
    std::vector<GroupWrite> GroupWrites() const;
    struct FactoryWrite {
        int32_t partId;
        std::vector<int32_t> factories;
    };
    std::vector<FactoryWrite> FactoryWrites() const;
    // How many parts of the batch were resolved (all but a failing one and those after it), and
    // why the next one failed.
    size_t completed() const { return planned_.size(); }
    const std::optional<QString>& failure() const { return failure_; }

    // Counts for the run's summary.
    int64_t insertedOwn = 0, insertedReplacement = 0, insertedAlternate = 0, groupsRewritten = 0;

  private:
    struct AddedPart {
        int32_t id;
        QString kind, number, find;
        size_t addedBy;  // the index in the batch of the staged part that added it
    };
    struct GroupState {
        bool rewritten = false;
        std::vector<int32_t> rows;  // the rewrite's alternates (a single 0: none)
        int appended = 0;           // rows without alternate added after it
        bool factoriesRewritten = false;
        std::vector<int32_t> factories;
    };
    LookupKey KeyOf(schema::SlotRole role, const QString& kind, const QString& number) const;
    // What a staged part gives every part row it makes (names, search keys, prices).
    schema::PartRowValues RowValues(const schema::pricelist::ListRow& row) const;
    int32_t Resolve(size_t index, schema::PartRowValues values, schema::SlotRole role,
                    const QString& kind, const QString& number);
    bool IsPart(int32_t id, size_t index) const;
    void CopyAltAndFactory(size_t index, int32_t own, int32_t replacement, int32_t alternate);

    const schema::LayoutInfo& layout_;
    schema::Dialect dialect_;
    QString brand_, version_;
    int32_t brandId_;
    int32_t stamp_;
    IdSource& ids_;

    // The number being taken away across batches: all of its kinds, or some.
    QString takenNumber_;
    bool takenAll_ = false;
    std::set<QString> takenKinds_;

    std::vector<schema::pricelist::ListRow> batch_;
    std::vector<size_t> stagedIndex_;
    std::map<LookupKey, int32_t> found_;
    std::vector<AddedPart> added_;
    std::vector<PlannedPart> planned_;
    std::unordered_map<int32_t, std::vector<GroupRow>> dbGroups_;
    std::unordered_map<int32_t, std::vector<int32_t>> dbFactories_;
    std::map<int32_t, GroupState> groups_;
    std::vector<QVariantList> partRows_;
    std::vector<QVariantList> altRows_;
    std::optional<QString> failure_;
};

}  // namespace velthorn::merge
