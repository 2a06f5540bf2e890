/*
 * Rebuilds a brand's alternate-number groups in memory, in two passes. The first pass walks the
 * work list. Each positive part not yet taken heads a group made of itself and its distinct
 * alternates, and each member records the last head it was met under. The second pass goes through
 * the members in the order they were first met. For each it emits group rows to the other members
 * of its last head's group, and factory rows from that head's distinct factory links.
 */
#include "merge/bulk/GroupRebuild.h"

#include <unordered_set>

namespace velthorn::merge {

namespace {
// The positive identifiers, each once, in their first order: the duplicate rule of Rules.h
// (ClearDuplicates), in one pass over a whole brand.
std::vector<int32_t> Distinct(const std::vector<int32_t>& ids) {
    std::vector<int32_t> distinct;
    std::unordered_set<int32_t> seen;
    for (int32_t id : ids) {
        if (id > 0 && seen.insert(id).second) distinct.push_back(id);
    }
    return distinct;
}
// An empty list for heads that have no alternates entry to bind to; because it is static, the
// reference taken from it stays valid.
const std::vector<int32_t> kNone;
}  // namespace

RebuiltGroups RebuildGroups(const std::vector<int32_t>& workList,
                            const std::unordered_map<int32_t, std::vector<int32_t>>& alternates,
                            const std::unordered_map<int32_t, std::vector<int32_t>>& factories) {
    RebuiltGroups rebuilt;
    std::unordered_set<int32_t> taken;
    std::unordered_map<int32_t, int32_t> lastHead;
    std::unordered_map<int32_t, std::vector<int32_t>> members;
    std::vector<int32_t> order;  // the members, in the order they were first met
    for (int32_t head : workList) {
        // A part already placed in an earlier group never heads one, so its own alternates are
        // never read.
        if (head <= 0 || taken.count(head) != 0) continue;
        const auto alts = alternates.find(head);
        const std::vector<int32_t>& found = alts == alternates.end() ? kNone : alts->second;
        std::vector<int32_t> group = {head};
        group.insert(group.end(), found.begin(), found.end());
        group = Distinct(group);
        for (int32_t member : group) {
            // A member met again keeps its first place in order but takes the later head: with
            // work list {5, 6}, 5 → {9} and 6 → {9}, part 9 ends under head 6 and gets the row (9,
            // 6).
            if (lastHead.emplace(member, head).second) {
                order.push_back(member);
            } else {
                lastHead[member] = head;
            }
            taken.insert(member);
        }
        members[head] = std::move(group);
        ++rebuilt.groups;
    }
    for (int32_t member : order) {
        const int32_t head = lastHead[member];
        bool alone = true;
        for (int32_t other : members[head]) {
            if (other == member) continue;
            rebuilt.groupRows.emplace_back(member, other);
            alone = false;
        }
        // A member alone in its group still gets one row, with alternate 0.
        if (alone) rebuilt.groupRows.emplace_back(member, 0);
        const auto links = factories.find(head);
        if (links == factories.end()) continue;
        for (int32_t factory : Distinct(links->second))
            rebuilt.factoryRows.emplace_back(member, factory);
    }
    return rebuilt;
}

}  // namespace velthorn::merge
