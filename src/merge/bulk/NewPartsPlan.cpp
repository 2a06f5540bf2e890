/*
 * Plans one batch of new staged parts in memory. IdSource replays the identifier rule on a pool of
 * released identifiers and a counter read beforehand, with marks that take back what a failing
 * part took; it persists across batches and reports per batch what it handed out. NewPartsPlan
 * holds the IdSource by reference and must be driven in this order: StartBatch, KeysToLookUp then
 * SetFound, ResolveSlots, PartsToReadGroupsOf then SetGroups, LinkGroups, and then the write
 * lists. Parts added earlier in the batch are found like database rows, and groups already
 * rewritten in the batch are read from memory. That way each staged part sees what the earlier
 * ones did.
 */
#include "merge/bulk/NewPartsPlan.h"

#include "base/Error.h"
#include "base/Text.h"
#include "db/Identifiers.h"
#include "keys/BrandRules.h"
#include "keys/FindNumbers.h"
#include "merge/ListRows.h"
#include "merge/Rules.h"
#include "schema/SqlValues.h"

namespace velthorn::merge {

using schema::SlotRole;

// --- identifiers

IdSource::IdSource(QString series, Loaded loaded)
    : series_(std::move(series)),
      loaded_(std::move(loaded)),
      counterAtBatch_(loaded_.counter),
      counterRowAtBatch_(loaded_.counter.has_value()) {}

// The identifier rule of db/Identifiers.h, on the pool and counter read once (the row-by-row
// engine's rendering: db::NextID, one identifier at a time).
int32_t IdSource::Next() {
    // The released list is sorted smallest first, so copies of one identifier sit side by side and
    // only the previous entry needs comparing: {4, 4, 7} hands out 4, then 7.
    while (nextReleased_ < loaded_.released.size()) {
        const int32_t released = loaded_.released[nextReleased_++];
        // Released identifiers are taken once, every copy of one with it.
        if (!db::Usable(released) ||
            (nextReleased_ > 1 && loaded_.released[nextReleased_ - 2] == released)) {
            continue;
        }
        taken_.push_back(released);
        return released;
    }
    // These failures are raised only once the released list is used up, so a batch that needs no
    // more identifiers never meets them.
    if (!loaded_.releasedFailure.isEmpty()) throw VelthornError(loaded_.releasedFailure);
    if (!loaded_.counterFailure.isEmpty()) throw VelthornError(loaded_.counterFailure);
    if (!loaded_.counter) {
        // A series with no counter row starts at kFirstID; setting the counter here is what
        // TakeCounterMove later reports as a created row.
        loaded_.counter = db::kFirstID;
        return db::kFirstID;
    }
    QString why;
    const std::optional<int32_t> next = db::NextAfter(*loaded_.counter, series_, &why);
    if (!next) throw VelthornError(why);
    loaded_.counter = *next;
    return *next;
}

void IdSource::GoBack(const Mark& mark) {
    nextReleased_ = mark.nextReleased;
    // Truncating taken_ drops exactly the released identifiers handed out since the mark, so the
    // next part can take them again.
    taken_.resize(mark.taken);
    loaded_.counter = mark.counter;
}

std::vector<int32_t> IdSource::TakeReleased() {
    std::vector<int32_t> taken;
    taken.swap(taken_);
    return taken;
}

std::optional<IdSource::CounterMove> IdSource::TakeCounterMove() {
    std::optional<CounterMove> move;
    if (loaded_.counter && loaded_.counter != counterAtBatch_) {
        // The move is measured from the counter at the previous take, from 0 with created set when
        // there was no row, so each batch reports only its own advance.
        move = CounterMove{!counterRowAtBatch_, counterAtBatch_.value_or(0), *loaded_.counter};
    }
    // The current counter becomes the baseline for the next batch's move.
    counterAtBatch_ = loaded_.counter;
    counterRowAtBatch_ = loaded_.counter.has_value();
    return move;
}

// --- the plan

NewPartsPlan::NewPartsPlan(const schema::LayoutInfo& layout, const schema::Dialect& dialect,
                           QString brand, QString version, int32_t brandId, int32_t stamp,
                           IdSource& ids)
    : layout_(layout),
      dialect_(dialect),
      brand_(std::move(brand)),
      version_(std::move(version)),
      brandId_(brandId),
      stamp_(stamp),
      ids_(ids) {}

void NewPartsPlan::StartBatch(std::vector<schema::pricelist::ListRow> staged) {
    // All per-batch state is cleared, but takenNumber_ and its kinds are kept, so a number whose
    // rows straddle two batches is still taken away.
    batch_.clear();
    stagedIndex_.clear();
    found_.clear();
    added_.clear();
    planned_.clear();
    dbGroups_.clear();
    dbFactories_.clear();
    groups_.clear();
    partRows_.clear();
    altRows_.clear();
    failure_.reset();
    // A staged part takes away the staged rows of its number (of its kind code where it has one):
    // those are never handled as parts of their own.
    for (size_t i = 0; i < staged.size(); ++i) {
        schema::pricelist::ListRow& row = staged[i];
        // Only rows of the same number that arrive next to each other are compared. Example: A/''
        // followed by A/X skips A/X; A/X followed by A/Y keeps both, and a later A/X is skipped.
        if (row.partNO != takenNumber_) {
            takenNumber_ = row.partNO;
            takenAll_ = false;
            takenKinds_.clear();
        } else if (takenAll_ || takenKinds_.count(row.kind) != 0) {
            continue;
        }
        if (row.kind.isEmpty()) {
            takenAll_ = true;
        } else {
            takenKinds_.insert(row.kind);
        }
        batch_.push_back(std::move(row));
        // The row's position among the given staged rows, which StagedIndexOf maps back to.
        stagedIndex_.push_back(i);
    }
}

// The lookup key of a slot: Rules.h.
LookupKey NewPartsPlan::KeyOf(SlotRole role, const QString& kind, const QString& number) const {
    return SlotKey(layout_, role, kind, number);
}

std::set<LookupKey> NewPartsPlan::KeysToLookUp() const {
    // A set, so a key that several rows name is looked up only once.
    std::set<LookupKey> keys;
    for (const schema::pricelist::ListRow& row : batch_) {
        keys.insert(KeyOf(SlotRole::Own, row.kind, row.partNO));
        if (SlotCounts(row.lAtNO, row.partNO))
            keys.insert(KeyOf(SlotRole::Replacement, row.lKind, row.lAtNO));
        if (SlotCounts(row.altNO, row.partNO))
            keys.insert(KeyOf(SlotRole::Alternate, row.aKind, row.altNO));
    }
    return keys;
}

// A new part's row values: Rules.h (the row-by-row engine's rendering: rowbyrow/AddNewPart.cpp).
schema::PartRowValues NewPartsPlan::RowValues(const schema::pricelist::ListRow& row) const {
    return NewPartValues(row, layout_, brandId_, stamp_);
}

int32_t NewPartsPlan::Resolve(size_t index, schema::PartRowValues values, SlotRole role,
                              const QString& kind, const QString& number) {
    const LookupKey key = KeyOf(role, kind, number);
    // The first row found: the smallest identifier among the database's rows and the rows
    // added so far that the lookup finds.
    int32_t first = 0;
    // found_ holds the database's smallest PartID for the key; parts added earlier in this batch
    // are then compared, so the smallest identifier overall wins.
    if (const auto it = found_.find(key); it != found_.end()) first = it->second;
    for (const AddedPart& part : added_) {
        // A part matches on its find number or its plain number, as the layout searches, and a key
        // without a kind matches a part of any kind.
        const QString& value = layout_.searchByFindNumber ? part.find : part.number;
        if (value == key.value && (key.kind.isEmpty() || part.kind == key.kind) &&
            (first == 0 || part.id < first)) {
            first = part.id;
        }
    }
    if (first != 0) return first;

    int32_t id = 0;
    try {
        id = ids_.Next();
    } catch (const VelthornError& error) {
        // The allocation's own reason is kept, prefixed with the series and the part's full
        // number.
        throw VelthornError(QStringLiteral("no identifier could be allocated in the series %1 for "
                                           "part '%2': %3")
                                .arg(QStringLiteral("Pta") + QString::number(brandId_),
                                     FullNumber(kind, number), error.message()));
    }
    // values arrives by copy, so setting the slot's fields here never reaches the other slots of
    // the same staged row.
    values.role = role;
    values.id = id;
    values.kind = kind;
    values.number = number;
    values.find = layout_.compactFind ? keys::MakeFindNO(number)
                                      : keys::MakeBrandFindNO(brand_, number, version_);
    values.full = FullNumber(kind, number);
    partRows_.push_back(schema::PartRowValuesOf(layout_, values));
    // The alternate-price row, as the row-by-row engine's InsertAltRow(WithSale) writes it.
    QVariantList alt = {qint64{id}};
    // The alternate-price row is the identifier, then 1 where the layout has a sale column, then
    // kind and number (a null becomes an empty text), then price, then sale where there is one.
    if (layout_.altSale) alt << qint64{1};
    alt << (kind.isNull() ? QStringLiteral("") : kind)
        << (number.isNull() ? QStringLiteral("") : number) << schema::AmountValue(values.price);
    if (layout_.altSale) alt << schema::AmountValue(values.sale);
    altRows_.push_back(alt);
    // Recording the part lets later slots and later staged parts of the batch find it, and lets
    // IsPart tell which staged part added it.
    added_.push_back({id, kind, number, values.find, index});
    ++(role == SlotRole::Own           ? insertedOwn
       : role == SlotRole::Replacement ? insertedReplacement
                                       : insertedAlternate);
    return id;
}

void NewPartsPlan::ResolveSlots() {
    for (size_t index = 0; index < batch_.size(); ++index) {
        const schema::pricelist::ListRow& row = batch_[index];
        // A part that fails adds nothing: what it added before failing is taken back.
        const size_t rowsBefore = partRows_.size();
        const size_t addedBefore = added_.size();
        const int64_t own0 = insertedOwn, rep0 = insertedReplacement, alt0 = insertedAlternate;
        const IdSource::Mark mark = ids_.Here();
        try {
            const schema::PartRowValues values = RowValues(row);
            PlannedPart planned;
            planned.own = Resolve(index, values, SlotRole::Own, row.kind, row.partNO);
            if (SlotCounts(row.lAtNO, row.partNO)) {
                planned.replacement =
                    Resolve(index, values, SlotRole::Replacement, row.lKind, row.lAtNO);
            }
            if (SlotCounts(row.altNO, row.partNO))
                planned.alternate =
                    Resolve(index, values, SlotRole::Alternate, row.aKind, row.altNO);
            planned_.push_back(planned);
        } catch (const VelthornError& error) {
            partRows_.resize(rowsBefore);
            altRows_.resize(rowsBefore);
            added_.resize(addedBefore);
            insertedOwn = own0;
            insertedReplacement = rep0;
            insertedAlternate = alt0;
            ids_.GoBack(mark);
            failure_ = error.message();
            // The first failure ends the batch: planned_ then holds only the parts before it,
            // which is what completed() reports.
            return;
        }
    }
}

std::vector<int32_t> NewPartsPlan::PartsToReadGroupsOf() const {
    std::set<int32_t> parts;
    for (const PlannedPart& planned : planned_) {
        // Only parts whose group is rewritten need their rows read; the set keeps them sorted and
        // lists each once.
        if (planned.replacement != 0 || planned.alternate != 0) parts.insert(planned.own);
    }
    return {parts.begin(), parts.end()};
}

void NewPartsPlan::SetGroups(std::unordered_map<int32_t, std::vector<GroupRow>> rows,
                             std::unordered_map<int32_t, std::vector<int32_t>> factories) {
    dbGroups_ = std::move(rows);
    dbFactories_ = std::move(factories);
}

bool NewPartsPlan::IsPart(int32_t id, size_t index) const {
    for (const AddedPart& part : added_) {
        // An identifier added by this staged part or an earlier one counts as a part. One added by
        // a later staged part does not exist yet at index, and one never added in this batch is
        // not a part here.
        if (part.id == id) return part.addedBy <= index;
    }
    return false;
}

void NewPartsPlan::CopyAltAndFactory(size_t index, int32_t own, int32_t replacement,
                                     int32_t alternate) {
    // The members: the part, its replacement and alternate, and the alternates it has now.
    std::vector<int32_t> members = {own, replacement, alternate};
    std::vector<int32_t> factories;
    const auto state = groups_.find(own);
    // A group this batch already rewrote is read from memory, because the database rows are out of
    // date for it. Otherwise only database alternates that are parts at this point in the batch
    // are kept.
    if (state != groups_.end() && state->second.rewritten) {
        for (int32_t alt : state->second.rows) {
            if (alt > 0) members.push_back(alt);
        }
    } else if (const auto rows = dbGroups_.find(own); rows != dbGroups_.end()) {
        for (const GroupRow& row : rows->second) {
            if (row.altIsPart || IsPart(row.altId, index)) members.push_back(row.altId);
        }
    }
    if (state != groups_.end() && state->second.factoriesRewritten) {
        factories = state->second.factories;
    } else if (const auto links = dbFactories_.find(own); links != dbFactories_.end()) {
        factories = links->second;
    }
    // ClearDuplicates applies the duplicate rule of Rules.h; entries of 0 or less, such as empty
    // slots, are skipped below.
    ClearDuplicates(members, members.size());
    ClearDuplicates(factories, factories.size());
    std::vector<int32_t> kept;
    for (int32_t f : factories) {
        if (f > 0) kept.push_back(f);
    }
    ++groupsRewritten;
    // Every positive member gets the other positive members as its rows. Example: own 10,
    // replacement 20, no alternate and a database alternate 30 give 10 → {20, 30}, 20 → {10, 30}
    // and 30 → {10, 20}.
    for (size_t i = 0; i < members.size(); ++i) {
        const int32_t m = members[i];
        if (m <= 0) continue;
        GroupState& group = groups_[m];
        group.rewritten = true;
        group.rows.clear();
        // A rewrite replaces everything written before it, so rows appended earlier in the batch
        // are dropped.
        group.appended = 0;
        for (size_t j = 0; j < members.size(); ++j) {
            if (j != i && members[j] > 0) group.rows.push_back(members[j]);
        }
        // A member with no others still gets one row, with alternate 0.
        if (group.rows.empty()) group.rows.push_back(0);
        group.factoriesRewritten = true;
        group.factories = kept;
    }
}

void NewPartsPlan::LinkGroups() {
    for (size_t index = 0; index < planned_.size(); ++index) {
        const PlannedPart& planned = planned_[index];
        if (planned.replacement != 0 || planned.alternate != 0) {
            CopyAltAndFactory(index, planned.own, planned.replacement, planned.alternate);
        } else {
            // A group that is not rewritten keeps its database rows and only gains this row; a
            // later rewrite in the batch resets the count.
            ++groups_[planned.own].appended;  // a row without alternate
        }
    }
}

std::vector<NewPartsPlan::GroupWrite> NewPartsPlan::GroupWrites() const {
    std::vector<GroupWrite> writes;
    // groups_ is ordered by part identifier, so the writes come out in that order.
    for (const auto& [part, group] : groups_) {
        GroupWrite write{part, group.rewritten, {}};
        if (group.rewritten) write.altIds = group.rows;
        // replace is false for a group that was only appended to, so its existing rows stay and
        // only the zeros are inserted.
        write.altIds.insert(write.altIds.end(), static_cast<size_t>(group.appended), 0);
        writes.push_back(std::move(write));
    }
    return writes;
}

std::vector<NewPartsPlan::FactoryWrite> NewPartsPlan::FactoryWrites() const {
    std::vector<FactoryWrite> writes;
    for (const auto& [part, group] : groups_) {
        // Only groups touched by a rewrite have factory links to write.
        if (group.factoriesRewritten) writes.push_back({part, group.factories});
    }
    return writes;
}

}  // namespace velthorn::merge
