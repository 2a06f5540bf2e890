#pragma once
// How a price list's rows, in PartNO order, are split into its chunk tables: 20,000 rows each,
// the twentieth taking every row that is left, however many.
#include <cstdint>
#include <vector>

namespace velthorn::prepare {

inline constexpr int64_t kChunkRows = 20000;
inline constexpr int16_t kLastChunk = 20;

struct ChunkRange {
    int16_t number = 0;  // the table PriceList_<number>, from 1
    int64_t first = 0;   // the position of its first row in PartNO order, from 0
    int64_t rows = 0;
};

// No chunks for no rows. Tests give smaller chunks; the price list's readers expect kChunkRows.
std::vector<ChunkRange> SplitIntoChunks(int64_t rows, int64_t chunkRows = kChunkRows);

}  // namespace velthorn::prepare
