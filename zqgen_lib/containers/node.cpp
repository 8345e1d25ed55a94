// _node: values, the flood and link tests and their process-wide hooks.

#include "zqgen_lib/containers/node.h"

#include <utility>

namespace zq {

namespace {

_node::FloodHook& floodHook()
{
    // Built on the first call, so a hook can be installed even while other static objects are
    // still being set up.
    static _node::FloodHook hook;
    return hook;
}

_node::LinkHook& linkHook()
{
    static _node::LinkHook hook;
    return hook;
}

}  // namespace

_node::_node() = default;

_node::_node(int32_t v) : value(v) {}

_node::~_node() = default;

bool _node::floodTest()
{
    const FloodHook& hook = floodHook();
    // Calling an empty std::function would throw std::bad_function_call, hence the test before the
    // call.
    return hook ? hook(this) : false;
}

bool _node::linkTest(_node* other)
{
    const LinkHook& hook = linkHook();
    return hook ? hook(this, other) : false;
}

void _node::setFloodHook(FloodHook hook)
{
    floodHook() = std::move(hook);
}

void _node::setLinkHook(LinkHook hook)
{
    linkHook() = std::move(hook);
}

}  // namespace zq
