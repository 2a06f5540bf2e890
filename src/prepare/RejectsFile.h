#pragma once
// The rejected rows as CSV for the operator and the supplier: UTF-8 with a byte-order mark (Excel
// then shows Thai), a heading line, a line per row: its number, the column, the value, why.
#include <QString>
#include <memory>

#include "base/OutputFile.h"
#include "prepare/SupplierRows.h"

namespace velthorn::prepare {

class RejectsFile {
  public:
    // An empty path counts the rows without writing them.
    explicit RejectsFile(const QString& path);
    ~RejectsFile();
    // Raises when the file cannot be written; written whole by Commit or not at all.
    void Add(const Rejection& rejection);
    void Commit();
    qint64 count() const { return count_; }

  private:
    std::unique_ptr<OutputFile> file_;
    qint64 count_ = 0;
};

}  // namespace velthorn::prepare
