#include "zqgen_lib/messaging/messagebus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zq {
namespace {

// What the recording listeners saw: one entry per call.
struct Seen {
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    int32_t answer = 0;
};

std::string describe(int32_t type, _datastream& payload)
{
    std::string text = std::to_string(type) + ":";
    text += std::to_string(payload.getPosition()) + ":";
    for (int32_t i = 0; i < payload.getSize(); ++i)
        text += std::to_string(payload.getData()[i]) + ",";
    return text;
}

int32_t recordA(int32_t type, _datastream& payload, void* userData)
{
    auto* seen = static_cast<Seen*>(userData);
    seen->calls.push_back(std::string("A").append(describe(type, payload)));
    seen->threads.push_back(std::this_thread::get_id());
    payload.readLong();  // moves the cursor; the next listener must still see the start
    return seen->answer;
}

int32_t recordB(int32_t type, _datastream& payload, void* userData)
{
    auto* seen = static_cast<Seen*>(userData);
    seen->calls.push_back(std::string("B").append(describe(type, payload)));
    return 99;
}

// Listeners added with addListener get null user data: these record into a global.
Seen g_seen;
int32_t recordGlobal(int32_t type, _datastream& payload, void*)
{
    g_seen.calls.push_back(std::to_string(type) + "=" + std::to_string(payload.readLong()));
    g_seen.threads.push_back(std::this_thread::get_id());
    return 5;
}

struct BusTest : ::testing::Test {
    BusTest() { g_seen = Seen(); }
    _message bus;
};

TEST_F(BusTest, PostedPayloadsWaitForDispatchInPostingOrder)
{
    bus.addListener(50, &recordGlobal);
    bus.postValues(50, 1, 2);
    bus.postValues(50, 3, 4);
    EXPECT_TRUE(g_seen.calls.empty());
    EXPECT_EQ(bus.queuedCount(50), 2);
    EXPECT_TRUE(bus.dispatchOne(50));
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"50=1"}));
    bus.dispatchAll(50);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"50=1", "50=3"}));
    EXPECT_FALSE(bus.dispatchOne(50));
    EXPECT_EQ(bus.queuedCount(50), 0);
}

TEST_F(BusTest, PostCopiesThePayload)
{
    bus.addListener(10, &recordGlobal);
    _datastream payload(16);
    payload << int32_t{7};
    bus.post(10, payload);
    payload.rewind();
    payload << int32_t{8};
    bus.dispatchAll(10);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"10=7"}));
}

int32_t postAgain(int32_t type, _datastream& payload, void*)
{
    const int32_t value = payload.readLong();
    g_seen.calls.push_back(std::to_string(value));
    if (value < 3)
        _message::getInstance().postValues(static_cast<int16_t>(type), value + 1, 0);
    return 0;
}

TEST(Bus, ListenerPostingToItsOwnTypeIsDispatchedInTheSameCall)
{
    g_seen = Seen();
    _message& bus = _message::getInstance();
    EXPECT_EQ(&bus, &_message::getInstance());
    bus.addListener(900, &postAgain);
    bus.postValues(900, 1, 0);
    bus.dispatchAll(900);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(bus.queuedCount(900), 0);
    bus.removeListener(900, &postAgain, nullptr);
}

int32_t nestedDispatch(int32_t, _datastream&, void* userData)
{
    auto* bus = static_cast<_message*>(userData);
    bus->dispatchAll(61);  // another dispatchAll is running: does nothing
    g_seen.calls.push_back("outer");
    return 0;
}

TEST_F(BusTest, DispatchAllIsNotReentrant)
{
    bus.addKeyListener(&nestedDispatch, &bus, 0);  // keyed listeners live on type 100
    bus.addListener(61, &recordGlobal);
    bus.postValues(61, 4, 0);
    const uint8_t datagram[] = {0, 1};
    bus.postKeyed(datagram, 2);
    bus.dispatchAll(100);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"outer"}));
    EXPECT_EQ(bus.queuedCount(61), 1);
    bus.dispatchAll(61);
    EXPECT_EQ(g_seen.calls.back(), "61=4");
}

TEST_F(BusTest, SendAnswersFirstListenerAndRewindsForEach)
{
    Seen seen;
    seen.answer = 17;
    bus.addListener(20, &recordGlobal);
    bus.removeListener(20, &recordGlobal, nullptr);
    bus.addKeyListener(&recordA, &seen, 3);  // type 100 only
    EXPECT_EQ(bus.sendValue(20, 3), 0);
    EXPECT_TRUE(seen.calls.empty());

    // Two listeners with user data on type 100 (key 3), then the payload from its start each time.
    bus.addKeyListener(&recordB, &seen, 3);
    const uint8_t bytes[] = {3, 0, 0, 0, 9};
    EXPECT_EQ(bus.sendBlock(100, bytes, 5), 17);
    ASSERT_EQ(seen.calls.size(), 2u);
    EXPECT_EQ(seen.calls[0], "A100:0:3,0,0,0,9,");
    EXPECT_EQ(seen.calls[1], "B100:0:3,0,0,0,9,");
}

TEST_F(BusTest, ValueAndTextPayloads)
{
    Seen seen;
    bus.addKeyListener(&recordB, &seen, 5);
    bus.addKeyListener(&recordB, &seen, 2);
    EXPECT_EQ(bus.sendValue(100, 5), 99);
    EXPECT_EQ(seen.calls.back(), "B100:0:5,0,0,0,0,0,0,0,0,0,0,0,");
    EXPECT_EQ(bus.sendText(100, "ab"), 99);
    EXPECT_EQ(seen.calls.back(), "B100:0:2,0,97,98,");
    EXPECT_EQ(bus.sendValue(100, 6), 0);  // key 6 is not registered
}

TEST_F(BusTest, KeyedDatagramsReachOnlyTheirListeners)
{
    Seen seven;
    Seen eight;
    bus.addKeyListener(&recordA, &seven, 7);
    bus.addKeyListener(&recordA, &eight, 8);
    ASSERT_NE(bus.findKeyListener(&recordA, &seven), nullptr);
    EXPECT_EQ(bus.findKeyListener(&recordB, &seven), nullptr);

    const uint8_t d7[] = {7, 1};
    const uint8_t d8[] = {8, 2};
    EXPECT_TRUE(bus.isKeyQueueEmpty());
    bus.postKeyed(d7, 2);
    bus.postKeyed(d8, 2);
    EXPECT_FALSE(bus.isKeyQueueEmpty());
    EXPECT_TRUE(bus.dispatchKey(8));
    EXPECT_FALSE(bus.dispatchKey(8));
    EXPECT_TRUE(seven.calls.empty());
    ASSERT_EQ(eight.calls.size(), 1u);
    EXPECT_EQ(eight.calls[0], "A100:0:8,2,");
    EXPECT_EQ(bus.queuedCount(100), 1);  // the key-7 datagram stays queued
    EXPECT_TRUE(bus.dispatchKey(7));
    EXPECT_EQ(seven.calls.size(), 1u);
    EXPECT_TRUE(bus.isKeyQueueEmpty());
}

TEST_F(BusTest, UnpostKeepsTheNewestMatchInItsPlace)
{
    const uint8_t pattern[] = {1, 2, 3, 4};
    auto postBytes = [&](std::vector<uint8_t> bytes) {
        _datastream payload(64);
        payload.writeBlock(bytes.data(), static_cast<int32_t>(bytes.size()));
        bus.post(40, payload);
    };
    postBytes({1, 2, 3, 4});
    postBytes({9});
    postBytes({1, 2, 3, 4, 5, 6});
    postBytes({1, 2, 3});  // shorter than the pattern (though its buffer is larger): no match
    postBytes({1, 2, 3, 4, 7});
    bus.unpost(40, pattern, 4);

    std::vector<std::string> left;
    bus.addListener(40, [](int32_t type, _datastream& payload, void*) -> int32_t {
        g_seen.calls.push_back(describe(type, payload));
        return 0;
    });
    bus.dispatchAll(40);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"40:0:9,", "40:0:1,2,3,", "40:0:1,2,3,4,7,"}));

    // A single match is kept.
    postBytes({1, 2, 3, 4});
    bus.unpost(40, pattern, 4);
    EXPECT_EQ(bus.queuedCount(40), 1);
}

TEST_F(BusTest, VoiceQueueMatchHelpers)
{
    const uint8_t a[] = {4, 0, 0, 0};
    const uint8_t b[] = {5, 0, 0, 0};
    bus.postValues(41, 4, 1);
    bus.postValues(41, 4, 2);
    bus.postValues(41, 6, 0);
    EXPECT_TRUE(bus.isPosted(a, 4));
    EXPECT_FALSE(bus.isPosted(b, 4));
    EXPECT_TRUE(bus.unpostAll(a, 4));
    EXPECT_FALSE(bus.isPosted(a, 4));
    EXPECT_FALSE(bus.unpostAll(a, 4));
    EXPECT_EQ(bus.queuedCount(41), 1);
}

TEST_F(BusTest, InvalidTypesAreIgnored)
{
    bus.addListener(-1, &recordGlobal);
    bus.addListener(1024, &recordGlobal);
    bus.postValues(-1, 1, 0);
    bus.postValues(1024, 1, 0);
    EXPECT_EQ(bus.sendValue(1024, 1), 0);
    EXPECT_FALSE(bus.dispatchOne(-1));
    bus.dispatchAll(2000);
    bus.unpost(5000, "x", 1);
    bus.removeListener(3000, &recordGlobal, nullptr);
    EXPECT_TRUE(g_seen.calls.empty());
}

TEST_F(BusTest, AfterShutdownPostAndSendDoNothing)
{
    bus.addListener(0, &recordGlobal);
    bus.postValues(0, 1, 0);
    bus.shutdown();
    EXPECT_FALSE(bus.isAlive());
    bus.postValues(0, 2, 0);
    bus.postText(0, "x");
    EXPECT_EQ(bus.sendValue(0, 3), 0);
    bus.dispatchAll(0);
    EXPECT_TRUE(g_seen.calls.empty());
}

TEST_F(BusTest, OtherThreadsPostListenersRunOnTheDispatchingThread)
{
    bus.addListener(30, &recordGlobal);
    constexpr int kPerThread = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i)
                bus.postValues(30, t * 1000 + i, 0);
        });
    }
    int dispatched = 0;
    while (dispatched < 4 * kPerThread) {
        bus.dispatchAll(30);
        dispatched = static_cast<int>(g_seen.calls.size());
        std::this_thread::yield();
    }
    for (auto& poster : posters)
        poster.join();
    for (const auto& id : g_seen.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // Each thread's payloads arrive in its posting order.
    std::vector<int> last(4, -1);
    for (const std::string& call : g_seen.calls) {
        const int value = std::stoi(call.substr(3));
        const int thread = value / 1000;
        EXPECT_GT(value % 1000, last[static_cast<size_t>(thread)]);
        last[static_cast<size_t>(thread)] = value % 1000;
    }
}

// Listeners made and removed again, as file clients and services come and go, leave nothing behind:
// the lists (and the copy every send takes) keep their length, and the remaining listeners still
// receive what is sent and dispatched.
TEST_F(BusTest, RemovedListenersLeaveNoEntries)
{
    Seen stays;
    bus.addKeyListener(&recordA, &stays, 7);
    bus.addListener(20, &recordGlobal);
    for (int round = 0; round < 1000; ++round) {
        Seen gone;
        bus.addKeyListener(&recordB, &gone, 7);
        bus.addKeyListener(&recordB, &gone, 9);
        bus.addListener(20, &recordA);
        EXPECT_EQ(bus.listenerCount(100), 2);
        EXPECT_EQ(bus.listenerCount(20), 2);
        bus.removeListener(100, &recordB, &gone);
        bus.removeListener(20, &recordA, nullptr);
        EXPECT_EQ(bus.findKeyListener(&recordB, &gone), nullptr);
    }
    EXPECT_EQ(bus.listenerCount(100), 1);
    EXPECT_EQ(bus.listenerCount(20), 1);
    EXPECT_EQ(bus.listenerCount(3000), 0);

    const uint8_t d7[] = {7, 1};
    bus.postKeyed(d7, 2);
    EXPECT_TRUE(bus.dispatchKey(7));
    EXPECT_EQ(stays.calls, (std::vector<std::string>{"A100:0:7,1,"}));
    EXPECT_EQ(bus.sendValue(20, 4), 5);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"20=4"}));
}

// A listener that changes the list while a send runs: removes the listeners named (itself among
// them, or one after it in the list) and adds one, as a service that closes or opens on a message.
struct Changer {
    _message* bus = nullptr;
    int16_t type = 0;
    std::vector<std::pair<MessageCallback, void*>> removes;
    MessageCallback adds = nullptr;
    void* addsData = nullptr;
    int32_t calls = 0;
};

int32_t changeList(int32_t, _datastream&, void* userData)
{
    auto* changer = static_cast<Changer*>(userData);
    ++changer->calls;
    for (const auto& [callback, data] : changer->removes)
        changer->bus->removeListener(changer->type, callback, data);
    changer->removes.clear();
    if (changer->adds) {
        changer->bus->addKeyListener(changer->adds, changer->addsData, 7);
        changer->adds = nullptr;
    }
    return 1;
}

// Removal during a send: a listener removed by one before it is not called in that send (its user
// data may be gone), one that removes itself runs once, and one added meanwhile is called from the
// next send on. The list ends with the live listeners alone.
TEST_F(BusTest, ListChangesDuringASendAreSafe)
{
    Changer changer;
    changer.bus = &bus;
    changer.type = _message::kKeyedType;
    auto later = std::make_unique<Seen>();
    Seen added;
    Seen stays;
    bus.addKeyListener(&changeList, &changer, 7);
    bus.addKeyListener(&recordA, later.get(), 7);
    bus.addKeyListener(&recordB, &stays, 7);
    changer.removes = {{&recordA, later.get()}, {&changeList, &changer}};
    changer.adds = &recordB;
    changer.addsData = &added;

    const uint8_t d7[] = {7, 1};
    bus.postKeyed(d7, 2);
    ASSERT_TRUE(bus.dispatchKey(7));
    EXPECT_TRUE(later->calls.empty());
    later.reset();  // gone with its listener
    EXPECT_EQ(changer.calls, 1);
    EXPECT_EQ(stays.calls.size(), 1u);
    EXPECT_TRUE(added.calls.empty());
    EXPECT_EQ(bus.listenerCount(_message::kKeyedType), 2);

    bus.postKeyed(d7, 2);
    ASSERT_TRUE(bus.dispatchKey(7));
    EXPECT_EQ(changer.calls, 1);
    EXPECT_EQ(stays.calls.size(), 2u);
    EXPECT_EQ(added.calls.size(), 1u);
}

// Of two listeners with the same callback, removal takes only the one with the user data given.
TEST_F(BusTest, RemovalTakesOnlyTheNamedListener)
{
    Seen first;
    Seen second;
    bus.addKeyListener(&recordA, &first, 7);
    bus.addKeyListener(&recordA, &second, 7);
    bus.removeListener(100, &recordA, &first);
    bus.removeListener(100, &recordA, &first);  // a second removal finds nothing
    EXPECT_EQ(bus.listenerCount(100), 1);
    const uint8_t d7[] = {7, 3};
    bus.postKeyed(d7, 2);
    EXPECT_TRUE(bus.dispatchKey(7));
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);
}

// A loop that waits for datagrams wakes for one posted by another thread, also when it came
// between taking the count and the wait; other types' posts do not count.
TEST_F(BusTest, WaitingForAKeyedPost)
{
    const uint64_t seen = bus.keyedPostCount();
    bus.postValues(20, 1, 0);
    EXPECT_FALSE(bus.waitForKeyedPost(seen, 1));
    const uint8_t d7[] = {7, 1};
    bus.postKeyed(d7, 2);
    EXPECT_TRUE(bus.waitForKeyedPost(seen, 0));
    const uint64_t before = bus.keyedPostCount();
    EXPECT_EQ(before, seen + 1);
    std::thread poster([&] { bus.postKeyed(d7, 2); });
    EXPECT_TRUE(bus.waitForKeyedPost(before, 60000));
    poster.join();
    bus.shutdown();
    EXPECT_FALSE(bus.waitForKeyedPost(bus.keyedPostCount(), 60000));  // a dead bus does not hold it
}

}  // namespace
}  // namespace zq
