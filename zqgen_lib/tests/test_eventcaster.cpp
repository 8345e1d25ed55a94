/*
 * Tests the two-way link between casters and listeners: attaching records an entry on both sides,
 * and destroying either one removes its entries from the other. A recording listener appends its
 * tag and arguments to a shared vector, which shows who was called and in what order. Locals are
 * destroyed in reverse order of declaration, so where a caster or listener is declared decides
 * which side goes first.
 */
#include "zqgen_lib/messaging/eventcaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace zq;

namespace {

struct Call {
    int tag;
    int32_t code;
    int32_t value;
    int32_t reserved;
};

// Keeps a reference to the vector of calls, so that vector must outlive the listener; the tests
// declare it first.
class RecordingListener : public CEventListener {
public:
    RecordingListener(int tag, std::vector<Call>& calls)
        : m_tag(tag), m_calls(calls)
    {
    }
    bool onEvent(int32_t code, int32_t value, int32_t reserved) override
    {
        m_calls.push_back({m_tag, code, value, reserved});
        // Runs while the caster is still in its loop, which lets a test change the listener list
        // in the middle of a cast.
        if (whenNotified)
            whenNotified();
        return true;
    }
    std::function<void()> whenNotified;

private:
    int m_tag;
    std::vector<Call>& m_calls;
};

}  // namespace

TEST(EventCaster, CastsToAllInOrderWithCodeOne)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls);
    RecordingListener b(2, calls);
    CEventCaster caster;
    caster.attach(&a);
    caster.attach(&b);
    caster.castToAll(77);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tag, 1);
    EXPECT_EQ(calls[1].tag, 2);
    for (const Call& c : calls) {
        EXPECT_EQ(c.code, 1);
        EXPECT_EQ(c.value, 77);
        EXPECT_EQ(c.reserved, 0);
    }
}

TEST(EventCaster, DestroyingTheCasterEmptiesItsListenersLists)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls);
    RecordingListener b(2, calls);
    CEventCaster other;
    other.attach(&a);
    {
        CEventCaster caster;
        caster.attach(&a);
        caster.attach(&b);
        EXPECT_EQ(a.casters().size(), 2u);
    }
    ASSERT_EQ(a.casters().size(), 1u);
    EXPECT_EQ(a.casters()[0], &other);
    EXPECT_TRUE(b.casters().empty());
}

TEST(EventCaster, DestroyingTheListenerRemovesItFromEveryCaster)
{
    std::vector<Call> calls;
    CEventCaster first;
    CEventCaster second;
    RecordingListener stays(9, calls);
    first.attach(&stays);
    {
        RecordingListener leaving(1, calls);
        first.attach(&leaving);
        second.attach(&leaving);
        second.attach(&leaving);  // twice: two entries on both sides
        EXPECT_EQ(second.listeners().size(), 2u);
        // One entry for first plus two for the double attachment to second.
        EXPECT_EQ(leaving.casters().size(), 3u);
    }
    ASSERT_EQ(first.listeners().size(), 1u);
    EXPECT_EQ(first.listeners()[0], &stays);
    EXPECT_TRUE(second.listeners().empty());
    first.castToAll(5);
    second.castToAll(6);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tag, 9);
}

TEST(EventCaster, DetachOneSideOrBoth)
{
    std::vector<Call> calls;
    CEventCaster caster;  // outlives the listener, which keeps a one-sided entry below
    RecordingListener a(1, calls);
    caster.attach(&a);
    caster.attach(&a);

    // Detaching removes a single entry per call, so one of the two attachments remains on each
    // side.
    caster.detach(&a, true);
    EXPECT_EQ(caster.listeners().size(), 1u);
    EXPECT_EQ(a.casters().size(), 1u);

    // Only the caster's side: the listener keeps its entry, and its destructor copes with that.
    caster.detach(&a, false);
    EXPECT_TRUE(caster.listeners().empty());
    EXPECT_EQ(a.casters().size(), 1u);

    // The caster's list is already empty, so the call stops there and the listener's leftover
    // entry is not removed even though both sides were requested.
    caster.detach(&a, true);  // not attached: nothing
    EXPECT_EQ(a.casters().size(), 1u);
}

TEST(EventCaster, ListenerDestroyedDuringTheCastIsSkipped)
{
    std::vector<Call> calls;
    CEventCaster caster;
    auto a = std::make_unique<RecordingListener>(1, calls);
    auto b = std::make_unique<RecordingListener>(2, calls);
    RecordingListener c(3, calls);
    caster.attach(a.get());
    caster.attach(b.get());
    caster.attach(&c);
    // The first listener destroys the second during the cast, which changes the list being walked.
    // The third must still be called exactly once, and the destroyed one not at all.
    a->whenNotified = [&] { b.reset(); };
    caster.castToAll(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tag, 1);
    EXPECT_EQ(calls[1].tag, 3);
    EXPECT_EQ(caster.listeners().size(), 2u);
}
