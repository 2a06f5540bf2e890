#include "journal/Recorder.h"

#include <algorithm>

#include "base/Error.h"
#include "journal/TableKeys.h"

namespace velthorn::journal {

const QStringList& Recorder::KeyColumns(const QString& table, const QStringList& columns) {
    auto it = keys_.find(table);
    if (it == keys_.end()) it = keys_.emplace(table, KeyColumnsOf(table, columns)).first;
    return it->second;
}

void Recorder::RecordUpdate(const QString& table, const QStringList& columns,
                            const std::vector<sql::StoredValue>& before,
                            const std::vector<sql::StoredValue>& after) {
    for (RowChange& change :
         ChangesOfUpdate(table, columns, KeyColumns(table, columns), before, after)) {
        pending_.push_back(std::move(change));
    }
}

void Recorder::RecordInsert(const QString& table, const QStringList& columns,
                            const std::vector<sql::StoredValue>& after) {
    pending_.push_back(ChangeOfInsert(table, columns, KeyColumns(table, columns), after));
}

void Recorder::RecordDelete(const QString& table, const QStringList& columns,
                            const std::vector<sql::StoredValue>& before) {
    pending_.push_back(ChangeOfDelete(table, columns, KeyColumns(table, columns), before));
}

void Recorder::SavepointBegun(int number) {
    if (number < 0) return;
    savepoints_.resize(static_cast<size_t>(number) + 1, pending_.size());
    savepoints_[static_cast<size_t>(number)] = pending_.size();
}

void Recorder::SavepointRolledBack(int number) {
    if (number < 0 || static_cast<size_t>(number) >= savepoints_.size()) return;
    pending_.resize(std::min(pending_.size(), savepoints_[static_cast<size_t>(number)]));
    statementMark_ = std::min(statementMark_, pending_.size());
}

bool Recorder::Committing() {
    // Called by SQLite's commit hook: nothing may escape from here.
    try {
        // A row changed several times in the transaction is folded first: one lookup in the
        // journal per row.
        std::vector<RowChange> folded;
        std::unordered_map<QByteArray, size_t> index;
        folded.reserve(pending_.size());
        for (RowChange& change : pending_) {
            const QByteArray id = change.table.toUtf8() + '\0' + change.key;
            const auto it = index.find(id);
            if (it == index.end()) {
                index.emplace(id, folded.size());
                folded.push_back(std::move(change));
                continue;
            }
            std::optional<RowChange> merged = Compose(folded[it->second], change);
            if (merged) {
                folded[it->second] = std::move(*merged);
            } else {
                // Nothing left of it: marked by an empty table, passed over below; a later
                // change of the row starts afresh.
                folded[it->second].table.clear();
                index.erase(it);
            }
        }
        folded.erase(std::remove_if(folded.begin(), folded.end(),
                                    [](const RowChange& c) { return c.table.isEmpty(); }),
                     folded.end());
        pending_.clear();
        statementMark_ = 0;
        store_.Merge(run_, folded);
        return true;
    } catch (const VelthornError& error) {
        failure_ = error.message();
    } catch (const std::exception& error) {
        failure_ = QString::fromLocal8Bit(error.what());
    }
    pending_.clear();
    statementMark_ = 0;
    return false;
}

void Recorder::RolledBack() {
    pending_.clear();
    savepoints_.clear();
    statementMark_ = 0;
}

void Recorder::Unseen(const QString& why) {
    if (!unseenWhy_.isEmpty()) return;
    unseenWhy_ = why;
    try {
        store_.SetUnseen(run_, why);
    } catch (const VelthornError&) {
        // The run's end writes it again.
    }
}

}  // namespace velthorn::journal
