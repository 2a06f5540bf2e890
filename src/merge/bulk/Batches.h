#pragma once
// Rows gathered for one multi-row insert, and lists sent in pieces: how the bulk engine sends
// many rows in few statements.
#include <QVariantList>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "merge/BulkOptions.h"

namespace velthorn::merge {

// Rows gathered for one insert (each its values), sent when `limit` are there and when flushed.
class RowBatch {
  public:
    using Send = std::function<void(const std::vector<QVariantList>&)>;
    RowBatch(int limit, Send send) : limit_(static_cast<size_t>(limit)), send_(std::move(send)) {}
    void Add(QVariantList row) {
        rows_.push_back(std::move(row));
        if (rows_.size() >= limit_) Flush();
    }
    void Flush() {
        if (rows_.empty()) return;
        send_(rows_);
        rows_.clear();
    }

  private:
    size_t limit_;
    Send send_;
    std::vector<QVariantList> rows_;
};

// Sends `items` in pieces of at most `size`.
template <class T, class Send>
void InPieces(const std::vector<T>& items, size_t size, Send send) {
    for (size_t start = 0; start < items.size(); start += size) {
        const size_t end = std::min(items.size(), start + size);
        send(std::vector<T>(items.begin() + static_cast<std::ptrdiff_t>(start),
                            items.begin() + static_cast<std::ptrdiff_t>(end)));
    }
}

}  // namespace velthorn::merge
