#pragma once
// How the bulk engine works. Tests change it, so that every case crosses a batch's edge and so
// that both ways of reading the list are compared.
namespace velthorn::merge {

// Rows of the list are read, staged and added this many at a time; the progress moves per batch.
inline constexpr int kBulkBatchRows = 500;

struct BulkOptions {
    int batchRows = kBulkBatchRows;
    // Two embedded files: the price list attached to the product connection where this build
    // may (else the engine reads the list's rows itself, as it does on a server).
    bool attachList = true;
};

}  // namespace velthorn::merge
