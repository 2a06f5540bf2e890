/*
 * Walks the rows front to back and cuts chunks of chunkRows each until the twentieth, which takes
 * every row left; a row count of zero or less gives no chunks.
 */
#include "prepare/Chunks.h"

#include <algorithm>

namespace velthorn::prepare {

std::vector<ChunkRange> SplitIntoChunks(int64_t rows, int64_t chunkRows) {
    std::vector<ChunkRange> chunks;
    chunkRows = std::max<int64_t>(chunkRows, 1);
    for (int64_t first = 0; first < rows;) {
        const auto number = static_cast<int16_t>(chunks.size() + 1);
        // With 45 rows and chunkRows 20 this gives (1, 0, 20), (2, 20, 20) and (3, 40, 5).
        const int64_t size =
            number == kLastChunk ? rows - first : std::min(chunkRows, rows - first);
        chunks.push_back({number, first, size});
        first += size;
    }
    return chunks;
}

}  // namespace velthorn::prepare
