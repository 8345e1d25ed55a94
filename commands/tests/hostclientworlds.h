#pragma once
// A host and a client world in one process, joined by two message layers: the test works in the
// host's world, and deliver() flushes the host's scheduled stream and runs it in the client's.

#include "commands/protocol/netmsgdispatcher.h"
#include "commands/tests/netmsgpeers.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/random/random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zq::test {

class HostClientWorlds : public ::testing::Test {
public:
    void SetUp() override
    {
        p.client.dispatcher().setObjectLookup([this](int32_t n) { return clientWorld.mainObject(n); });
        // The objects stand on the map already: they are made active, past their entry step.
        hostWorld.initialState = 2;
        clientWorld.initialState = 2;
        useHost();
    }
    void TearDown() override
    {
        for (CObjectWorld* w : {&hostWorld, &clientWorld}) {
            setObjectWorld(w);
            for (int32_t i = 0; i < kPathSlots; ++i)
                freeObjectPath(*w->mainObject(i));
            w->deleteAllObjects();
        }
        setObjectWorld(nullptr);
        setObjectMessages(nullptr);
    }

    void useHost()
    {
        setObjectWorld(&hostWorld);
        setObjectMessages(&hostMessages);
        if (m_sidesRandom)
            setRandom(&m_sidesRandom->host);
    }
    void useClient()
    {
        setObjectWorld(&clientWorld);
        setObjectMessages(&clientMessages);
        if (m_sidesRandom)
            setRandom(&m_sidesRandom->client);
    }
    // Flushes the host's scheduled stream and runs what the client received in the client's world.
    void deliver()
    {
        p.host.flush(NetStream::Scheduled);
        useClient();
        p.client.processQueue(false);
        useHost();
    }
    // The client's copy of a host object; null when it is not mapped.
    _OBJECT* clientOf(int16_t hostObjNr)
    {
        const int16_t n = p.client.dispatcher().mappedObject(hostObjNr);
        return n >= 0 ? clientWorld.mainObject(n) : nullptr;
    }

    static constexpr int32_t kPathSlots = 64;  // objects whose paths the tear-down frees

    Peers p;
    CObjectWorld hostWorld;
    CObjectWorld clientWorld;
    CNetMsgObjectMessages hostMessages{p.host};
    CNetMsgObjectMessages clientMessages{p.client};
    // Each side's game generator, as each machine has its own (installed by useHost() and
    // useClient() while set; a fixture that installs one generator for both leaves it null).
    struct SidesRandom {
        CRandom host;
        CRandom client;
    };
    SidesRandom* m_sidesRandom = nullptr;
};

}  // namespace zq::test
