#pragma once
// _node: a node of a node system, with links to other nodes (not owned) and a user value.
//
// floodTest and linkTest ask two process-wide hooks that the game installs: the flood hook
// answers whether a flood may go on from a node, the link hook may link a node to another one.
// Without a hook both answer false.

#include <cstdint>
#include <functional>
#include <vector>

namespace zq {

class _node {
public:
    // Bits of floodFlags that belong to the flood fill; the low six bits are the user's.
    static constexpr uint8_t kFloodQueued = 0x40;
    static constexpr uint8_t kFloodVisited = 0x80;

    using FloodHook = std::function<bool(_node* node)>;
    using LinkHook = std::function<bool(_node* node, _node* other)>;

    _node();
    explicit _node(int32_t value);
    virtual ~_node();

    _node(const _node&) = delete;
    _node& operator=(const _node&) = delete;

    virtual bool floodTest();
    virtual bool linkTest(_node* other);

    // Installs a hook; an empty one removes it.
    static void setFloodHook(FloodHook hook);
    static void setLinkHook(LinkHook hook);

    uint8_t floodFlags = 0;
    int32_t value = 0;
    std::vector<_node*> links;
};

}  // namespace zq
