#pragma once
// Path nodes: one per sector-edge portal cell, linked to the portals of the same region, and the
// node system that owns them and floods them toward a target region.

#include "zqgen_lib/containers/node.h"
#include "zqgen_lib/containers/nodesystem.h"

#include <cstdint>
#include <vector>

namespace zq {

// A region of one path sector: sector x, sector y and its label; all -1 when unset.
struct _regionref {
    int16_t sx = -1;
    int16_t sy = -1;
    int16_t region = -1;

    bool isSet() const { return sx != -1; }
    void unset() { sx = sy = region = -1; }
    bool operator==(const _regionref&) const = default;
};

class _pathnodesystem;

class _pathnode : public _node {
public:
    static constexpr int32_t kRefSlots = 4;

    _pathnode(_pathnodesystem& system, int16_t cellX, int16_t cellY);

    // Flood distance from the reached linked nodes; the flood goes on unless this node holds the
    // system's target region.
    bool floodTest() override;
    // The smallest reached neighbour's distance plus the distance between the cells (0 for none).
    virtual void relax();
    bool holds(const _regionref& ref) const;
    // Writes ref into the first free slot after the first one; false when all are taken.
    bool addRef(const _regionref& ref);
    bool reached() const { return floodFlags & kFloodVisited; }

    int16_t cellX;
    int16_t cellY;
    int32_t floodDistance = 0;
    _regionref refs[kRefSlots];

private:
    _pathnodesystem& m_system;
};

class _pathnodesystem : public _nodesystem {
public:
    _pathnode* pathNode(size_t i) const { return static_cast<_pathnode*>(getNodes()[i]); }
    // The region the running flood stops at.
    _regionref target;
};

// The first node of the list that holds ref in one of its slots; null when none does.
_pathnode* findPathNodeAt(const std::vector<_pathnode*>& nodes, const _regionref& ref);
_pathnode* findPathNodeAt(const _pathnodesystem& system, const _regionref& ref);
// Floods the system from start; the node reached counts only when it holds target.
_pathnode* findPathNodeFrom(_pathnodesystem& system, _pathnode* start, const _regionref& target);

}  // namespace zq
