// Path nodes: relaxation during the flood, region slots and the node look-ups.
#include "movement/pathnode.h"

#include <cmath>
#include <limits>

namespace zq {

// Steers a flood over linked portal nodes and measures distances on the way. findPathNodeFrom
// stores the target in the system, and floodTest sets a node's distance through relax, then
// answers false once the node holds that target. The target is shared by the whole system, so one
// flood at a time can use it.
_pathnode::_pathnode(_pathnodesystem& system, int16_t x, int16_t y) : cellX(x), cellY(y), m_system(system) {}

// From a visited neighbour at distance 7, lying (2, 3) cells away, 7 + 3.6 truncates to 10.
void _pathnode::relax()
{
    int32_t best = std::numeric_limits<int32_t>::max();
    for (_node* link : links) {
        if (link == this || !(link->floodFlags & kFloodVisited))
            continue;
        const auto* other = static_cast<const _pathnode*>(link);
        const double dx = double(cellX - other->cellX);
        const double dy = double(cellY - other->cellY);
        const int32_t d = int32_t(double(other->floodDistance) + std::sqrt(dx * dx + dy * dy));
        if (d < best)
            best = d;
    }
    floodDistance = best == std::numeric_limits<int32_t>::max() ? 0 : best;
}

bool _pathnode::floodTest()
{
    relax();
    return !holds(m_system.target);
}

bool _pathnode::holds(const _regionref& ref) const
{
    if (!ref.isSet())
        return false;
    for (const _regionref& slot : refs) {
        if (slot == ref)
            return true;
    }
    return false;
}

bool _pathnode::addRef(const _regionref& ref)
{
    // Slot 0 is written directly by the code that creates the node, so the search starts at 1.
    for (int32_t i = 1; i < kRefSlots; ++i) {
        if (!refs[i].isSet()) {
            refs[i] = ref;
            return true;
        }
    }
    return false;
}

_pathnode* findPathNodeAt(const std::vector<_pathnode*>& nodes, const _regionref& ref)
{
    for (_pathnode* node : nodes) {
        if (node->holds(ref))
            return node;
    }
    return nullptr;
}

_pathnode* findPathNodeAt(const _pathnodesystem& system, const _regionref& ref)
{
    for (size_t i = 0; i < system.getNodes().size(); ++i) {
        if (system.pathNode(i)->holds(ref))
            return system.pathNode(i);
    }
    return nullptr;
}

_pathnode* findPathNodeFrom(_pathnodesystem& system, _pathnode* start, const _regionref& target)
{
    if (!start || !target.isSet())
        return nullptr;
    system.target = target;
    auto* reached = static_cast<_pathnode*>(system.flood(start, true));
    // The member is cleared before the result is checked, so the check uses the parameter.
    system.target.unset();
    return reached && reached->holds(target) ? reached : nullptr;
}

}  // namespace zq
