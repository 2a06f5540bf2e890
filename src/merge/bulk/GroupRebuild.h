#pragma once
// The reorganisation of a brand's alternate-number groups, worked out in memory. The parts are
// taken in the work list's order; a part not yet taken heads a group of itself and the
// alternates its group rows name, and every member gets the group's rows and the head's factory
// links (a part in several groups keeps the last). Each head reads rows no earlier group
// rewrote, so the rows as they were before the reorganisation are all it needs.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velthorn::merge {

struct RebuiltGroups {
    std::vector<std::pair<int32_t, int32_t>> groupRows;    // part, alternate (0: none)
    std::vector<std::pair<int32_t, int32_t>> factoryRows;  // part, factory
    int64_t groups = 0;
};

// `alternates`: each part's alternates that are parts of the brand, as its group rows name them;
// `factories`: each part's factory links that name a factory.
RebuiltGroups RebuildGroups(const std::vector<int32_t>& workList,
                            const std::unordered_map<int32_t, std::vector<int32_t>>& alternates,
                            const std::unordered_map<int32_t, std::vector<int32_t>>& factories);

}  // namespace velthorn::merge
