// Proximity groups: one node per squad member, linked within the connect distance, flooded into
// groups in squad order.
#include "behaviour/squads/proximitygroups.h"

#include "objects/records/objext.h"
#include "zqgen_lib/containers/nodesystem.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zq {

namespace {

// Splits a squad into clusters by distance and picks one by size. do_obj_buildNodeGroups wraps the
// members in nodes, links near pairs and floods from each node not yet visited, and every flood
// stamps the running index on what it reaches. do_obj_pickNodeGroup then works on the finished
// groups alone. The connect distance is shared by all builds, so a change shows only in groups
// built afterwards.
int16_t g_connectDistance = kDefaultConnectDistance;

// A squad member's node: linked to the members within the connect distance; a flood gives it the
// group index that runs.
class CMemberNode : public _node {
public:
    CMemberNode(_OBJECT* member, const int32_t* currentGroup) : object(member), m_currentGroup(currentGroup) {}

    bool linkTest(_node* other) override
    {
        const _OBJECT* o = static_cast<CMemberNode*>(other)->object;
        const double dx = double(objectMapX(*object)) - double(objectMapX(*o));
        const double dy = double(objectMapY(*object)) - double(objectMapY(*o));
        // A pair exactly at the connect distance is still linked.
        if (std::hypot(dx, dy) > double(g_connectDistance))
            return false;
        links.push_back(other);
        return true;
    }
    bool floodTest() override
    {
        group = *m_currentGroup;
        return true;
    }

    _OBJECT* object;
    int32_t group = -1;

private:
    // Points at the counter local to do_obj_buildNodeGroups, so a node may be flooded only while
    // that call runs.
    const int32_t* m_currentGroup;
};

}  // namespace

int16_t getNodeGroupConnectDistance()
{
    return g_connectDistance;
}

void setNodeGroupConnectDistance(int16_t distance)
{
    g_connectDistance = distance;
}

void do_obj_buildNodeGroups(_OBJECT* object, std::vector<CObjectVector>& groups)
{
    groups.clear();
    if (!object)
        return;
    int32_t current = 0;
    _nodesystem nodes;
    for (_OBJECT* member : squadMembersOrSelf(object))
        nodes.addNode(new CMemberNode(member, &current));
    nodes.connectAll();
    for (_node* node : nodes.getNodes()) {
        // An earlier flood has already reached this node and given it a group.
        if (node->floodFlags & _node::kFloodVisited)
            continue;
        nodes.flood(node, false);
        // Raised only after the flood, so all nodes of one flood share an index and current ends
        // as the number of groups.
        ++current;
    }
    groups.resize(size_t(current));
    for (_node* node : nodes.getNodes()) {
        const CMemberNode* member = static_cast<CMemberNode*>(node);
        groups[size_t(member->group)].add(member->object);
    }
}

int32_t do_obj_getNodeGroupCount(const std::vector<CObjectVector>& groups)
{
    return int32_t(groups.size());
}

void do_obj_pickNodeGroup(int32_t count, int32_t rank, const std::vector<CObjectVector>& groups, CObjectVector& out)
{
    out.clear();
    // A count below the number of groups limits the choice to the first count groups, and one
    // above it cannot index past the end.
    count = std::min(count, int32_t(groups.size()));
    if (rank < 0 || rank >= count)
        return;
    std::vector<int32_t> bySize(static_cast<size_t>(count));
    std::iota(bySize.begin(), bySize.end(), 0);
    // Sorts indices in ascending size and reads them from the back. Sizes 3, 5, 3 give the order
    // 0, 2, 1, so rank 0 picks group 1, rank 1 group 2 and rank 2 group 0.
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&groups](int32_t a, int32_t b) { return groups[size_t(a)].size() < groups[size_t(b)].size(); });
    out = groups[size_t(bySize[size_t(count - rank - 1)])];
}

}  // namespace zq
