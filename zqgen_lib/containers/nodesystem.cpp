// _nodesystem: adding and finding nodes, linking them and the breadth-first flood fill.

#include "zqgen_lib/containers/nodesystem.h"

#include "zqgen_lib/diagnostics/exception.h"

#include <algorithm>

namespace zq {

_nodesystem::_nodesystem() = default;

_nodesystem::~_nodesystem()
{
    clear();
}

void _nodesystem::addNode(_node* node)
{
    // Each node may be added only once, as clear() deletes every entry of the list.
    m_nodes.push_back(node);
}

_node* _nodesystem::getNode(int16_t index) const
{
    if (index < 0 || index >= getNodeCount())
        return nullptr;
    return m_nodes[size_t(index)];
}

int32_t _nodesystem::indexOf(const _node* node) const
{
    const auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
    return it == m_nodes.end() ? -1 : int32_t(it - m_nodes.begin());
}

void _nodesystem::clear()
{
    while (!m_nodes.empty()) {
        _node* node = m_nodes.back();
        // Taken out of the list before the delete, so the list never holds this dead node while
        // its destructor runs.
        m_nodes.pop_back();
        delete node;
    }
}

void _nodesystem::connectAll()
{
    for (_node* a : m_nodes) {
        // Both orders of a pair are asked, so three nodes give six calls. A link test must not add
        // nodes, as that could invalidate these loops.
        for (_node* b : m_nodes) {
            if (a != b)
                a->linkTest(b);
        }
    }
}

_node* _nodesystem::flood(_node* start, bool reset)
{
    if (indexOf(start) < 0) {
        _exception::raise("_node to be flooded is not in _nodesystem");
        return nullptr;
    }
    if (reset) {
        for (_node* node : m_nodes)
            node->floodFlags &= uint8_t(~(_node::kFloodQueued | _node::kFloodVisited));
    }

    std::vector<_node*> queue;
    queue.reserve(std::min(kFloodQueueSize, m_nodes.size()));
    queue.push_back(start);
    // Walked by index because push_back below may move the queue's storage.
    for (size_t read = 0; read < queue.size(); ++read) {
        _node* node = queue[read];
        node->floodFlags = uint8_t((node->floodFlags | _node::kFloodVisited) & ~_node::kFloodQueued);
        // Nodes still waiting keep their queued mark here, so a later flood without reset skips
        // them.
        if (!node->floodTest())
            return node;
        for (_node* linked : node->links) {
            // Marking on queueing lets a node enter at most once, which ends floods over cyclic
            // links.
            if (linked->floodFlags & (_node::kFloodQueued | _node::kFloodVisited))
                continue;
            linked->floodFlags |= _node::kFloodQueued;
            queue.push_back(linked);
        }
    }
    return queue.back();
}

}  // namespace zq
