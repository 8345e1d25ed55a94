/*
 * Builds small directed graphs in a _nodesystem and checks indexing, deletion, linking and
 * flooding. The system deletes the nodes added to it, while links are plain pointers between them.
 * What a flood or connectAll does at a node is decided by two process-wide hooks, which the tests
 * replace with lambdas that record the calls. Flooding leaves marks in floodFlags, so the result
 * of a second flood depends on whether it resets them first.
 */
#include "zqgen_lib/containers/nodesystem.h"

#include "zqgen_lib/diagnostics/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using zq::_node;
using zq::_nodesystem;

namespace {

// Removes the process-wide hooks when a test ends, whatever it installed.
struct HookGuard {
    // The installed lambdas capture locals of the test by reference, so a hook that outlived its
    // test would write to dead variables.
    ~HookGuard()
    {
        _node::setFloodHook({});
        _node::setLinkHook({});
    }
};

// Logs its value on destruction, which makes the order of deletion visible. The vector is not
// owned and must outlive the node, so the test declares it before the system.
class LoggedNode : public _node {
public:
    LoggedNode(int32_t v, std::vector<int32_t>* deleted) : _node(v), m_deleted(deleted) {}
    ~LoggedNode() override { m_deleted->push_back(value); }

private:
    std::vector<int32_t>* m_deleted;
};

// n nodes with values 0 … n-1.
void addNodes(_nodesystem& system, int32_t n)
{
    // In an empty system each value equals the node's index, which lets the tests compare values
    // instead of pointers.
    for (int32_t i = 0; i < n; ++i)
        system.addNode(new _node(i));
}

// A flood hook that lets every node pass and notes the values in the order entered.
void recordFloodOrder(std::vector<int32_t>& order)
{
    // The vector is captured by reference and must live as long as the hook can be called.
    _node::setFloodHook([&order](_node* node) {
        order.push_back(node->value);
        return true;
    });
}

// Links one way only. Both indexes must already exist, because getNode gives null outside the
// range and the result is used unchecked.
void link(_nodesystem& system, int16_t a, int16_t b)
{
    system.getNode(a)->links.push_back(system.getNode(b));
}

}  // namespace

TEST(NodeSystem, NodesIndexesAndClearOrder)
{
    std::vector<int32_t> deleted;
    _nodesystem system;
    for (int32_t i = 0; i < 3; ++i)
        system.addNode(new LoggedNode(i, &deleted));
    EXPECT_EQ(system.getNodeCount(), 3);
    EXPECT_EQ(system.getNode(2)->value, 2);
    EXPECT_EQ(system.getNode(3), nullptr);
    EXPECT_EQ(system.getNode(-1), nullptr);
    EXPECT_EQ(system.indexOf(system.getNode(1)), 1);
    _node stranger;
    EXPECT_EQ(system.indexOf(&stranger), -1);
    EXPECT_EQ(stranger.value, 0);
    EXPECT_EQ(stranger.floodFlags, 0);

    system.clear();
    // Nodes are deleted from last to first.
    EXPECT_EQ(deleted, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(system.getNodeCount(), 0);
}

TEST(NodeSystem, HooksAnswerFalseWhenNotInstalled)
{
    _node a, b;
    EXPECT_FALSE(a.floodTest());
    EXPECT_FALSE(a.linkTest(&b));
}

TEST(NodeSystem, ConnectAllAsksEveryOrderedPair)
{
    HookGuard guard;
    std::vector<std::pair<int32_t, int32_t>> asked;
    _node::setLinkHook([&](_node* node, _node* other) {
        asked.emplace_back(node->value, other->value);
        // The hook makes the link itself. Its true answer adds nothing: the pair 0, 2 also gets
        // true, yet node 0 ends with the single link to node 1.
        if (other->value == node->value + 1)
            node->links.push_back(other);
        return true;
    });
    _nodesystem system;
    addNodes(system, 3);
    system.connectAll();
    // Three nodes give 3 * 2 = 6 calls: both directions of each pair, and no node paired with
    // itself.
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}));
    EXPECT_EQ(system.getNode(0)->links, (std::vector<_node*>{system.getNode(1)}));
    EXPECT_TRUE(system.getNode(2)->links.empty());
}

TEST(NodeSystem, FloodWithoutHookStopsAtTheStart)
{
    _nodesystem system;
    addNodes(system, 2);
    link(system, 0, 1);
    // Without a hook the flood test answers false, so node 0 is marked and returned but its links
    // are not followed.
    EXPECT_EQ(system.flood(system.getNode(0), true), system.getNode(0));
    EXPECT_EQ(system.getNode(0)->floodFlags, _node::kFloodVisited);
    EXPECT_EQ(system.getNode(1)->floodFlags, 0);
}

TEST(NodeSystem, FloodIsBreadthFirstAndReturnsTheLastQueued)
{
    HookGuard guard;
    std::vector<int32_t> order;
    recordFloodOrder(order);
    //   0 -> 1, 2;  1 -> 3, 0;  2 -> 3, 4;  5 unreachable
    _nodesystem system;
    addNodes(system, 6);
    link(system, 0, 1);
    link(system, 0, 2);
    link(system, 1, 3);
    link(system, 1, 0);
    link(system, 2, 3);
    link(system, 2, 4);
    system.getNode(3)->floodFlags = 0x05;  // user bits survive

    // Node 0 queues 1 and 2, node 1 queues 3 and skips the marked 0, and node 2 skips 3 and queues
    // 4. Node 4 is therefore the last one queued and the result.
    EXPECT_EQ(system.flood(system.getNode(0), true), system.getNode(4));
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    for (int16_t i = 0; i < 5; ++i)
        EXPECT_EQ(system.getNode(i)->floodFlags & 0xC0, _node::kFloodVisited) << i;
    // The flood marks use the top two bits (0xC0). The lower six belong to the user and survive
    // even a flood that resets the marks.
    EXPECT_EQ(system.getNode(3)->floodFlags & 0x3F, 0x05);
    EXPECT_EQ(system.getNode(5)->floodFlags, 0);

    // A lone node returns itself.
    order.clear();
    EXPECT_EQ(system.flood(system.getNode(5), true), system.getNode(5));
    EXPECT_EQ(order, (std::vector<int32_t>{5}));
}

TEST(NodeSystem, FloodStopsWhereTheHookSaysNo)
{
    HookGuard guard;
    std::vector<int32_t> order;
    _node::setFloodHook([&](_node* node) {
        order.push_back(node->value);
        return node->value != 2;
    });
    _nodesystem system;
    addNodes(system, 4);
    link(system, 0, 1);
    link(system, 0, 2);
    link(system, 1, 3);
    // A refusal ends the whole flood, not just that branch: node 1 has already queued 3, but after
    // the no at node 2 it is never taken from the queue.
    EXPECT_EQ(system.flood(system.getNode(0), true), system.getNode(2));
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(system.getNode(3)->floodFlags, _node::kFloodQueued);  // queued, never entered
}

TEST(NodeSystem, FloodWithoutResetSkipsEarlierMarks)
{
    HookGuard guard;
    std::vector<int32_t> order;
    recordFloodOrder(order);
    // Two groups joined by 1 -> 2:  0 <-> 1 -> 2 <-> 3
    _nodesystem system;
    addNodes(system, 4);
    link(system, 0, 1);
    link(system, 1, 0);
    link(system, 1, 2);
    link(system, 2, 3);
    link(system, 3, 2);

    system.flood(system.getNode(2), true);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3}));
    order.clear();
    // Node 2 still carries its mark from the first flood, so the link 1 -> 2 is not followed and 3
    // is not reached. With the reset below, all four are entered.
    system.flood(system.getNode(0), false);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1}));
    order.clear();
    system.flood(system.getNode(0), true);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(NodeSystem, FloodQueueGrowsBeyondItsFirstSize)
{
    HookGuard guard;
    int32_t entered = 0;
    _node::setFloodHook([&](_node*) {
        ++entered;
        return true;
    });
    // The hub links to every other node, so entering it puts count - 1 = kFloodQueueSize + 4999
    // nodes in the queue at once, more than its first size.
    const int32_t count = int32_t(_nodesystem::kFloodQueueSize) + 5000;
    _nodesystem system;
    addNodes(system, count);
    _node* hub = system.getNodes()[0];
    for (int32_t i = 1; i < count; ++i)
        hub->links.push_back(system.getNodes()[size_t(i)]);
    EXPECT_EQ(system.flood(hub, true), system.getNodes().back());
    EXPECT_EQ(entered, count);
}

namespace {

std::vector<std::string>* g_raised = nullptr;

// The handler is a plain function and cannot capture, so it reaches the test's vector through
// g_raised.
void recordRaise(const zq::_string& message, bool)
{
    if (g_raised)
        g_raised->push_back(message.text());
}

}  // namespace

TEST(NodeSystem, FloodFromAForeignNodeIsReported)
{
    std::vector<std::string> raised;
    g_raised = &raised;
    zq::_exception::setHandler(recordRaise);
    _nodesystem system;
    addNodes(system, 1);
    _node stranger;
    EXPECT_EQ(system.flood(&stranger, true), nullptr);
    // The handler is removed before the vector it writes to goes out of scope.
    zq::_exception::setHandler(nullptr);
    g_raised = nullptr;
    EXPECT_EQ(raised, (std::vector<std::string>{"_node to be flooded is not in _nodesystem"}));
    EXPECT_EQ(stranger.floodFlags, 0);
}
