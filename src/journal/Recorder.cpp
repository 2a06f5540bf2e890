#include "journal/Recorder.h"

#include <QUuid>
#include <algorithm>

#include "base/Error.h"

namespace velthorn::journal {

void Recorder::SavepointBegun(int number) {
    if (number < 0) return;
    savepoints_.resize(static_cast<size_t>(number) + 1, log_.mark());
    savepoints_[static_cast<size_t>(number)] = log_.mark();
}

void Recorder::SavepointRolledBack(int number) {
    if (number < 0 || static_cast<size_t>(number) >= savepoints_.size()) return;
    log_.TruncateTo(savepoints_[static_cast<size_t>(number)]);
    statementMark_ = std::min(statementMark_, log_.mark());
}

bool Recorder::Committing() {
    // Called by SQLite's commit hook: nothing may escape from here.
    statementMark_ = 0;
    try {
        if (!log_.empty()) store_.Append(run_, log_.Tables(), log_.Writes());
        log_.Clear();
        return true;
    } catch (const VelthornError& error) {
        failure_ = error.message();
    } catch (const std::exception& error) {
        failure_ = QString::fromLocal8Bit(error.what());
    }
    log_.Clear();
    return false;
}

void Recorder::RolledBack() {
    log_.Clear();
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

void Recorder::BeforeFirstWrite(sql::Connection& connection) {
    // Once per run: a connection opened again later starts from what the run already wrote.
    if (imageTried_) return;
    imageTried_ = true;
    try {
        std::optional<TableImages> copied;
        if (open_ && connection.dialect().copiesTablesThere()) {
            // Copied on the server through a connection of the recorder's own, outside the
            // run's transactions; where that cannot be done, read here instead.
            try {
                std::unique_ptr<sql::Connection> own = open_();
                copied = TableImages::CopyThere(
                    *own, tablesToRead_,
                    QUuid::createUuid().toString(QUuid::Id128).left(12).toLower());
                own->Close();
            } catch (const VelthornError&) {
                copied.reset();
            }
        }
        TableImages image =
            copied ? std::move(*copied) : TableImages::Read(connection, tablesToRead_);
        // On disk before the write goes on: a killed run's changes are found against it.
        store_.SaveImage(run_, image.Encoded());
        image_ = std::move(image);
    } catch (const VelthornError& error) {
        Unseen(QStringLiteral("its tables could not be read before the run wrote: %1")
                   .arg(error.message()));
    } catch (const std::exception& error) {
        Unseen(QStringLiteral("its tables could not be read before the run wrote: %1")
                   .arg(QString::fromLocal8Bit(error.what())));
    }
}

void Recorder::CompareImage(sql::Connection& connection) {
    if (!image_) return;
    std::optional<TableImages> image = std::move(image_);
    image_.reset();
    try {
        store_.MergeImage(run_, image->ChangesSince(connection));
        image->DropCopies(connection);
    } catch (const VelthornError& error) {
        // The image stays in the journal: the changes are found when the run is next read.
        failure_ = error.message();
        throw;
    }
}

}  // namespace velthorn::journal
