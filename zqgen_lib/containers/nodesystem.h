#pragma once
// _nodesystem: a graph of owned nodes and a breadth-first flood fill over their links.

#include "zqgen_lib/containers/node.h"

#include <cstdint>
#include <vector>

namespace zq {

class _nodesystem {
public:
    // The flood queue starts with room for this many nodes and grows when a flood needs more.
    static constexpr size_t kFloodQueueSize = 16384;

    _nodesystem();
    virtual ~_nodesystem();

    _nodesystem(const _nodesystem&) = delete;
    _nodesystem& operator=(const _nodesystem&) = delete;

    // The system owns the node from now on.
    void addNode(_node* node);
    int32_t getNodeCount() const { return int32_t(m_nodes.size()); }
    // Null for an index outside 0 … count - 1.
    _node* getNode(int16_t index) const;
    // The node's position, -1 when it is not in the system.
    int32_t indexOf(const _node* node) const;
    // Deletes the nodes, last first.
    void clear();

    // Asks node i's linkTest(node j) for every ordered pair of different nodes.
    void connectAll();

    // Breadth-first flood from start over the links. Each node taken from the queue is marked
    // visited; when its floodTest answers false the flood stops and returns it. Otherwise its
    // linked nodes that are neither visited nor queued are queued. An exhausted flood returns the
    // last node queued (start when none was). reset clears the marks of earlier floods first;
    // without it, nodes they marked are not entered again. A start node that is not in the
    // system is reported and gives null.
    _node* flood(_node* start, bool reset);

    const std::vector<_node*>& getNodes() const { return m_nodes; }

private:
    std::vector<_node*> m_nodes;
};

}  // namespace zq
