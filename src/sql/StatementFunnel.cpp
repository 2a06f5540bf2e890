// The one funnel every statement passes through: traced, then run. On the embedded backend each
// statement shape is prepared once and bound with the statement's values; elsewhere the text is
// sent as it is.
#include <QSqlQuery>

#include "base/Error.h"
#include "sql/ChangeCapture.h"
#include "sql/Connection.h"
#include "sql/QtLinks.h"
#include "sql/SqlShape.h"
#include "sql/StatementTrace.h"

namespace velthorn::sql {

namespace {
// Shapes are few (one per statement form and variant); the cap only guards against surprises.
constexpr size_t kMaxPrepared = 512;
// A long statement, or one with more values than this (a multi-row insert), is not given to Qt:
// its binding goes through every parameter's name for each value. Where SQLite's own calls may be
// used it runs through them, else as its text.
constexpr int kMaxShapedLength = 4000;
constexpr int kMaxBoundValues = 64;
}  // namespace

QueryLease Connection::Run(const QString& sql, bool forRead) {
    if (!capture_) return RunStatement(sql, forRead);
    if (!forRead) capture_->BeforeWrite();
    capture_->StatementStarts(sql);
    try {
        return RunStatement(sql, forRead);
    } catch (...) {
        capture_->StatementUndone();
        throw;
    }
}

QueryLease Connection::RunStatement(const QString& sql, bool forRead) {
    RequireOpen();
    StatementTrace::Statement(name_, sql);
    // A batch is not held longer than its time, also while a pass only reads.
    levels_.CommitBatchIfDue();
    if (!forRead) EnsureBatch();
    QueryLease lease;
    const bool native = driver_ == Driver::Sqlite && !forRead && NativeStatements::Available();
    const SqlShape shape = driver_ == Driver::Sqlite && (sql.size() <= kMaxShapedLength || native)
                               ? ShapeOf(sql)
                               : SqlShape{};
    if (native && (sql.size() > kMaxShapedLength || shape.values.size() > kMaxBoundValues)) {
        std::optional<qint64> changes;
        try {
            changes = native_.Execute(db_, shape);
        } catch (const VelthornError& error) {
            Fail(QStringLiteral("statement failed"), error.message(), sql);
        }
        if (changes) {
            lease.changes = *changes;
            return lease;
        }
    }
    if (!shape.text.isEmpty() && shape.values.size() <= kMaxBoundValues) {
        auto it = prepared_.find(shape.text);
        if (it == prepared_.end()) {
            if (prepared_.size() >= kMaxPrepared) {
                for (auto p = prepared_.begin(); p != prepared_.end();) {
                    p = p->second->inUse ? std::next(p) : prepared_.erase(p);
                }
            }
            auto prepared = std::make_unique<Prepared>(db_);
            prepared->query.setForwardOnly(true);
            if (!prepared->query.prepare(shape.text)) {
                Fail(QStringLiteral("statement failed"), ErrorText(prepared->query.lastError()),
                     sql);
            }
            it = prepared_.emplace(shape.text, std::move(prepared)).first;
        }
        if (it->second->inUse) {
            // The same shape is still being read: this statement gets a query of its own.
            lease.owned = std::make_unique<QSqlQuery>(db_);
            lease.owned->setForwardOnly(true);
            if (!lease.owned->prepare(shape.text)) {
                Fail(QStringLiteral("statement failed"), ErrorText(lease.owned->lastError()), sql);
            }
            lease.query = lease.owned.get();
        } else {
            lease.query = &it->second->query;
            it->second->inUse = true;
            lease.inUse = &it->second->inUse;
        }
        for (int i = 0; i < shape.values.size(); ++i)
            lease.query->bindValue(i, shape.values[i]);
        if (!lease.query->exec()) {
            const QString detail = ErrorText(lease.query->lastError());
            Release(lease);
            Fail(QStringLiteral("statement failed"), detail, sql);
        }
    } else {
        lease.owned = std::make_unique<QSqlQuery>(db_);
        lease.owned->setForwardOnly(true);
        // Amounts arrive as their decimal text, read exactly.
        lease.owned->setNumericalPrecisionPolicy(QSql::HighPrecision);
        lease.query = lease.owned.get();
        if (!lease.query->exec(sql)) {
            const QString detail = ErrorText(lease.query->lastError());
            Release(lease);
            Fail(QStringLiteral("statement failed"), detail, sql);
        }
    }
    return lease;
}

void Connection::Release(QueryLease& lease) {
    if (lease.query) lease.query->finish();
    if (lease.inUse) *lease.inUse = false;
    lease.inUse = nullptr;
    lease.query = nullptr;
    lease.owned.reset();
}

void Connection::Execute(const QString& sql, qint64* recordsAffected) {
    QueryLease lease = Run(sql, false);
    if (recordsAffected)
        *recordsAffected = lease.query ? lease.query->numRowsAffected() : lease.changes;
    Release(lease);
    levels_.CommitBatchIfDue();
}

void Connection::Execute(const schema::BoundStatement& statement, qint64* recordsAffected) {
    // An ODBC driver, and a build that may not hand SQLite its values itself, take the text.
    if (driver_ != Driver::Sqlite || !NativeStatements::Available()) {
        Execute(schema::LiteralText(statement, dialect_), recordsAffected);
        return;
    }
    RequireOpen();
    if (StatementTrace::Active())
        StatementTrace::Statement(name_, schema::LiteralText(statement, dialect_));
    levels_.CommitBatchIfDue();
    EnsureBatch();
    std::optional<qint64> changes;
    if (capture_) {
        capture_->BeforeWrite();
        capture_->StatementStarts(statement.text);
    }
    try {
        changes = native_.Execute(db_, statement);
    } catch (const VelthornError& error) {
        if (capture_) capture_->StatementUndone();
        Fail(QStringLiteral("statement failed"), error.message(),
             schema::LiteralText(statement, dialect_));
    }
    if (!changes) {
        // More values than SQLite binds at once.
        Execute(schema::LiteralText(statement, dialect_), recordsAffected);
        return;
    }
    if (recordsAffected) *recordsAffected = *changes;
    levels_.CommitBatchIfDue();
}

void Connection::ExecuteAtRest(const QString& sql) {
    RequireOpen();
    CommitBatch();
    if (!AtRest()) {
        Fail(QStringLiteral("statement refused"),
             QStringLiteral("a transaction is open on the connection"), sql);
    }
    for (auto p = prepared_.begin(); p != prepared_.end();)
        p = p->second->inUse ? std::next(p) : prepared_.erase(p);
    native_.Clear();
    StatementTrace::Statement(name_, sql);
    ExecControl(sql);
}

void Connection::ExecControl(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql))
        Fail(QStringLiteral("statement failed"), ErrorText(query.lastError()), sql);
}

}  // namespace velthorn::sql
