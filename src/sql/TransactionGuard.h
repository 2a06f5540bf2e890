#pragma once
// A transaction of the caller held by an object: begun when the guard is made, committed by
// Commit(), rolled back when the guard goes without it (an error on the way, a return). No path
// can leave the transaction open by accident.
#include "sql/Connection.h"

namespace velthorn::sql {

class TransactionGuard {
  public:
    explicit TransactionGuard(Connection& connection) : connection_(connection) {
        connection_.BeginTrans();
    }
    ~TransactionGuard() {
        if (committed_) return;
        try {
            if (connection_.State() == adStateOpen && connection_.InTransaction())
                connection_.RollbackTrans();
        } catch (...) {
            // Already on an error's way out: the error that brought us here is the one to report.
        }
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void Commit() {
        connection_.CommitTrans();
        committed_ = true;
    }

  private:
    Connection& connection_;
    bool committed_ = false;
};

}  // namespace velthorn::sql
