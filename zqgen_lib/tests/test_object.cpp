/*
 * Checks the ownership and traversal rules of the _object tree, with a simulation loop and a point
 * list as smaller companions. Named nodes write their process calls and their destruction to a
 * shared log, so the tests can compare the exact order of visits and deletions. A child belongs to
 * its parent from addChild on and is deleted with it, until removeChild hands it back to the
 * caller.
 */
#include "zqgen_lib/containers/object.h"
#include "zqgen_lib/containers/simulation.h"
#include "zqgen_lib/geometry/spline2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zq::_object;
using zq::_simulation;

namespace {

// A named tree node that records its destruction and the process calls it sees.
class Named : public _object {
public:
    // The log may be null, which turns recording off. It is not owned and must outlive the node,
    // whose destructor still writes to it.
    Named(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~Named() override
    {
        if (m_log)
            m_log->push_back("~" + m_name);
    }
    void process(int32_t n) override
    {
        if (m_log)
            m_log->push_back(m_name + ":" + std::to_string(n));
        // The base call passes the step on to the children. Logging comes first, so a parent
        // appears before its subtree.
        _object::process(n);
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

std::vector<std::string> names(const std::vector<_object*>& list)
{
    std::vector<std::string> out;
    // The cast is unchecked: every object in the list must be a Named.
    for (_object* o : list)
        out.push_back(static_cast<Named*>(o)->name());
    return out;
}

// root: A (A1 (A1a), A2), B
struct Tree {
    // The log is declared before root because members are destroyed in reverse order: root goes
    // first, and its nodes still log while they are deleted.
    std::vector<std::string> log;
    _object root;
    Named* a = new Named("A", &log);
    Named* a1 = new Named("A1", &log);
    Named* a1a = new Named("A1a", &log);
    Named* a2 = new Named("A2", &log);
    Named* b = new Named("B", &log);

    Tree()
    {
        root.addChild(a);
        root.addChild(b);
        a->addChild(a1);
        a->addChild(a2);
        a1->addChild(a1a);
    }
};

// Counts the steps it is given and is over at 10. The initial -1 differs from the 0 that start
// sets.
class Counting : public _simulation {
public:
    void process(int32_t n) override { steps += n; }
    void start() override { steps = 0; }
    bool isOver() override { return steps >= 10; }
    bool isStuck() override { return false; }
    float getResult(int32_t) override { return float(steps); }
    int32_t steps = -1;
};

}  // namespace

TEST(Object, ChildrenAndIndexBounds)
{
    _object root;
    EXPECT_EQ(root.getChildCount(), 0);
    EXPECT_EQ(root.getChild(0), nullptr);
    root.removeChild(0);  // no child vector yet: nothing happens

    _object* c = new _object;
    root.addChild(c);
    EXPECT_EQ(c->getParent(), &root);
    EXPECT_EQ(root.getChildCount(), 1);
    EXPECT_EQ(root.getChild(0), c);
    EXPECT_EQ(root.getChild(1), nullptr);
    EXPECT_EQ(root.getChild(-1), nullptr);

    root.removeChild(1);
    root.removeChild(-1);
    EXPECT_EQ(root.getChildCount(), 1);

    root.removeChild(0);
    EXPECT_EQ(root.getChildCount(), 0);
    EXPECT_EQ(c->getParent(), nullptr);
    delete c;  // removal does not delete

    _object other;
    _object* orphan = new _object(&other);
    EXPECT_EQ(orphan->getParent(), &other);
    EXPECT_EQ(other.getChildCount(), 0);  // a parent given at construction does not adopt
    // The parent does not list this object as a child and so would not delete it.
    delete orphan;
}

TEST(Object, CollectLeavesAndAll)
{
    Tree t;
    std::vector<_object*> leaves;
    t.root.collectLeaves(leaves);
    // A and A1 have children and are left out. The leaves come in depth-first order.
    EXPECT_EQ(names(leaves), (std::vector<std::string>{"A1a", "A2", "B"}));

    std::vector<_object*> all;
    t.root.collectAll(all);
    // Each parent comes before its children, and the object the call is made on is not in the
    // list.
    EXPECT_EQ(names(all), (std::vector<std::string>{"A", "A1", "A1a", "A2", "B"}));
}

TEST(Object, MoveChildTakesTheSubtree)
{
    Tree t;
    t.a->moveChild(0, t.b);  // A1 with A1a under B
    EXPECT_EQ(t.a->getChildCount(), 1);
    // The gap closes: A2 moves from index 1 to index 0.
    EXPECT_EQ(t.a->getChild(0), t.a2);
    EXPECT_EQ(t.b->getChildCount(), 1);
    EXPECT_EQ(t.b->getChild(0), t.a1);
    EXPECT_EQ(t.a1->getParent(), t.b);
    EXPECT_EQ(t.a1->getChild(0), t.a1a);

    // Out of range: nothing moves.
    t.a->moveChild(5, t.b);
    EXPECT_EQ(t.b->getChildCount(), 1);

    // A move to the same parent puts the child last and keeps its parent.
    t.root.moveChild(0, &t.root);
    EXPECT_EQ(t.root.getChild(0), t.b);
    EXPECT_EQ(t.root.getChild(1), t.a);
    EXPECT_EQ(t.a->getParent(), &t.root);
}

TEST(Object, ProcessRunsDownInOrderAndDestructionDeletesSubtrees)
{
    auto* t = new Tree;
    t->root.process(7);
    EXPECT_EQ(t->log, (std::vector<std::string>{"A:7", "A1:7", "A1a:7", "A2:7", "B:7"}));
    t->log.clear();

    t->a->deleteChildren();
    // A1 logs before A1a because the body of ~Named runs before the _object destructor, which
    // deletes the children.
    EXPECT_EQ(t->log, (std::vector<std::string>{"~A1", "~A1a", "~A2"}));
    EXPECT_EQ(t->a->getChildCount(), 0);
    t->a->addChild(new _object);  // the vector is made again
    EXPECT_EQ(t->a->getChildCount(), 1);

    std::vector<std::string> log;
    {
        _object root;
        root.addChild(new Named("X", &log));
        root.addChild(new Named("Y", &log));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~X", "~Y"}));
    delete t;
}

TEST(Object, BaseOperationsStoreNothing)
{
    _object o;
    o.update();
    Counting sim;
    sim.start();
    while (!sim.isOver())
        sim.process(3);
    // The total goes 3, 6, 9, 12. At 9 the loop is not yet over, so one more step overshoots the
    // limit of 10.
    EXPECT_FLOAT_EQ(sim.getResult(0), 12.0f);
    EXPECT_EQ(sim.getChildCount(), 0);
    EXPECT_EQ(sim.getParent(), nullptr);
}

TEST(Spline2D, KeepsItsPointsInOrder)
{
    zq::_spline2D spline;
    EXPECT_TRUE(spline.points.empty());
    spline.points.push_back({1.0f, 2.0f});
    spline.points.push_back({3.0f, -4.0f});
    ASSERT_EQ(spline.points.size(), 2u);
    EXPECT_FLOAT_EQ(spline.points[1].y, -4.0f);
}
