// End to end on the dedicated server's path: party 1 buys a rocket for its placed silo, its placed
// artillery deploys and takes a foe in its target laser's reach, and once the strike delay is over the silo
// launches the rocket: it climbs to 2048, turns there and is moved above the artillery's target
// point (the host tells the clients with 451), falls onto it and splashes the foe; two runs agree.
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/weapons/shotflight.h"
#include "behaviour/weapons/weapons.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/tests/netmsgpeers.h"
#include "map/level/levelcalls.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opsobjects.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kHar = 2;
constexpr int16_t kRocket = 30;
constexpr int32_t kPlacedSilo = 19;
constexpr int32_t kPlacedArtillery = 20;
constexpr int32_t kTick = 40;
constexpr uint32_t kAttr3HoldFire = 1u << 26;

// A message the host wrote for an object: its number, the opcode and the payload's first two words.
struct HostMessage {
    int16_t object = -1;
    uint16_t op = 0;
    int16_t a = 0;
    int16_t b = 0;
};

struct StrikeRun {
    std::vector<std::string> failures;
    int16_t siloLoaded = 0;          // the silo's state word before the strike
    int32_t aimedMs = -1;            // game time at which the artillery's aim reached the foe
    int32_t launchMs = -1;           // game time of the launch
    float launchDistance = -1.0f;    // from the silo to where the rocket started
    float top = 0.0f;                // the highest height it reached
    bool turned = false;
    float turnX = 0.0f, turnY = 0.0f;  // its map point after the tick of its turn
    float aimX = 0.0f, aimY = 0.0f;    // the artillery's target point (map units)
    std::vector<HostMessage> positions;  // 451 for the rocket
    bool landed = false;
    ShotImpactRecord impact;
    int32_t foeEnergyBefore = 0;
    int32_t foeEnergyAfter = 0;
    int16_t siloAfter = 0;
    std::vector<uint64_t> hashes;
};

class SampleRocketStrikeTest : public test::SampleServerTest {
protected:
    // The host's messages in the packages sent since the last call.
    void collectMessages(std::vector<HostMessage>& out)
    {
        m_peers.host.flush(NetStream::Scheduled);
        for (; m_seen < m_peers.hostOut.sent.size(); ++m_seen) {
            const std::vector<uint8_t>& bytes = m_peers.hostOut.sent[m_seen];
            int16_t object = -1;
            for (int32_t at = kNetMsgHeaderSize; at + 2 <= int32_t(bytes.size());) {
                const uint8_t* msg = bytes.data() + at;
                const int32_t length = netmsgMessageLength(msg, int32_t(bytes.size()) - at);
                if (length <= 0)
                    break;
                const auto op = uint16_t(getLE16(msg));
                if (netmsgIsObjectPrefix(op)) {
                    object = int16_t(op & 0x7FFF);
                } else {
                    HostMessage m{object, op};
                    if (length >= 6) {
                        m.a = int16_t(getLE16(msg + 2));
                        m.b = int16_t(getLE16(msg + 4));
                    }
                    out.push_back(m);
                }
                at += length;
            }
        }
    }

    // Frames until the condition holds (at most the given count); false when it never did.
    bool runUntil(int32_t frames, const std::function<bool()>& done, StrikeRun& r,
                  const std::function<void()>& each = {})
    {
        for (int32_t frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            if (each)
                each();
            if (++m_frames % 25 == 0)
                r.hashes.push_back(worldHash(*m_world));
        }
        return done();
    }

    StrikeRun run()
    {
        StrikeRun r;
        m_frames = 0;
        m_seen = 0;
        m_peers.hostOut.sent.clear();
        m_peers.hostOut.to = nullptr;
        CObjectWorld world;
        m_world = &world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        if (g_gameState != 30)
            r.failures.push_back("level not started");
        CNetMsgObjectMessages host(m_peers.host);
        setObjectMessages(&host);
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        shotImpactRecords().clear();
        _OBJECT* silo = findObjectByOpsId(kPlacedSilo);
        _OBJECT* artillery = findObjectByOpsId(kPlacedArtillery);
        if (!silo || !artillery || silo->sParty != 1 || artillery->sParty != 1) {
            r.failures.push_back("party 1's silo or artillery is not placed");
            setObjectMessages(nullptr);
            sample.end();
            return r;
        }
        std::vector<HostMessage> messages;
        const auto collect = [&] { collectMessages(messages); };
        runUntil(50, [silo] { return silo->sHandlerWord == kSiloIdle; }, r, collect);
        if (silo->sHandlerWord != kSiloIdle)
            r.failures.push_back("the silo never became ready: " + std::to_string(silo->sHandlerWord));
        do_silo_buyRocket(1);
        runUntil(400, [silo] { return silo->sHandlerWord == kSiloLoaded; }, r, collect);
        r.siloLoaded = silo->sHandlerWord;

        // The artillery deploys where it stands; then a foe that holds its fire stands in its
        // target laser's reach.
        setOperatingMode(1, artillery);
        runUntil(200, [artillery] { return artillery->sOperatingMode == 1 && artillery->sSinkLimit == 0; }, r, collect);
        _OBJECT* foe = createMainObject(world, 2, kHar, int16_t(objectMapX(*artillery) + 200.0f),
                                        int16_t(objectMapY(*artillery)));
        if (!foe) {
            r.failures.push_back("no foe");
            setObjectMessages(nullptr);
            sample.end();
            return r;
        }
        foe->lObjAttribs3 |= kAttr3HoldFire;
        const _REFOBJ foeRef = refOf(*foe);

        // The strike: the rocket leaves the silo.
        _OBJECT* rocket = nullptr;
        const auto findRocket = [&] {
            forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
                if (!rocket && o->sGroup == kRocket && !o->bDeleted)
                    rocket = o;
                return 0;
            });
            return rocket != nullptr;
        };
        // The laser's aim reaches the foe (lObjAttribs3 bit 5): the strike delay starts.
        const auto track = [&] {
            collect();
            if (r.aimedMs < 0 && (artillery->lObjAttribs3 & kAttr3AimOnTarget))
                r.aimedMs = getGameTime();
        };
        if (!runUntil(1500, findRocket, r, track)) {
            r.failures.push_back("no rocket was launched");
            setObjectMessages(nullptr);
            sample.end();
            return r;
        }
        r.launchMs = getGameTime();
        if (const _OBJECT* f = getRefObjectLive(foeRef))
            r.foeEnergyBefore = f->sEnergy;
        r.aimX = artillery->fAim[0];
        r.aimY = artillery->fAim[1] / 2.0f;
        r.launchDistance = std::hypot(objectMapX(*rocket) - objectMapX(*silo), objectMapY(*rocket) - objectMapY(*silo));
        const int16_t rocketNr = rocket->sHostObjNr;
        const _REFOBJ rocketRef = refOf(*rocket);
        const auto follow = [&] {
            collect();
            _OBJECT* live = getRefObjectLive(rocketRef);
            if (!live || live->bDeleted)
                return;
            r.top = std::max(r.top, live->fFlight[kFlightZ]);
            if (!r.turned && shotRocketFalling(*live) != 0) {
                r.turned = true;
                r.turnX = objectMapX(*live);
                r.turnY = objectMapY(*live);
            }
        };
        r.landed = runUntil(1000, [&] {
            const _OBJECT* live = getRefObjectLive(rocketRef);
            return !live || live->bDeleted;
        }, r, follow);
        for (const ShotImpactRecord& record : shotImpactRecords()) {
            if (record.shot == rocketRef.sObjNr)
                r.impact = record;
        }
        for (const HostMessage& m : messages) {
            if (m.object == rocketNr && m.op == NETMSG_SETPOSITION_IMM)
                r.positions.push_back(m);
        }
        const _OBJECT* foeNow = getRefObjectLive(foeRef);
        r.foeEnergyAfter = foeNow ? foeNow->sEnergy : -1;
        r.siloAfter = silo->sHandlerWord;
        runUntil(25, [] { return false; }, r, collect);
        setObjectMessages(nullptr);
        sample.end();
        return r;
    }

    static _REFOBJ refOf(const _OBJECT& o) { return _REFOBJ{o.sObjNr, 0, o.lUniqueId}; }

    test::Peers m_peers;
    size_t m_seen = 0;
    int32_t m_frames = 0;
    CObjectWorld* m_world = nullptr;
};

TEST_F(SampleRocketStrikeTest, TheArtilleryCallsARocketFromTheSiloThatClimbsTurnsAndFallsOnItsTarget)
{
    const StrikeRun first = run();
    ASSERT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.siloLoaded, kSiloLoaded);
    // A lone artillery's strike delay (column 346: 8 s) runs from the moment its aim is on the foe.
    ASSERT_GE(first.aimedMs, 0);
    EXPECT_GE(first.launchMs - first.aimedMs, 8000);
    // The charge is full at once; the silo opens and fires within a few ticks.
    EXPECT_LE(first.launchMs - first.aimedMs, 8000 + 4 * kTick);
    // The rocket leaves the silo, climbs to 2048 (and at most one tick's climb beyond at 800 units/s).
    EXPECT_LT(first.launchDistance, 32.0f);
    EXPECT_GE(first.top, 2048.0f);
    EXPECT_LE(first.top, 2048.0f + 800.0f * 0.04f + 1.0f);
    // It turns there, moved above the artillery's target point, and tells the clients once.
    ASSERT_TRUE(first.turned);
    EXPECT_NEAR(first.turnX, first.aimX, 1.0f);
    EXPECT_NEAR(first.turnY, first.aimY, 1.0f);
    ASSERT_EQ(first.positions.size(), 1u);
    EXPECT_EQ(first.positions[0].a, int16_t(first.aimX));
    EXPECT_EQ(first.positions[0].b, int16_t(first.aimY));
    // It falls onto the point, hits the ground there and its splash kills the foe beside it.
    ASSERT_TRUE(first.landed);
    EXPECT_TRUE(first.impact.hitGround);
    EXPECT_NEAR(float(first.impact.x), first.aimX, 16.0f);
    EXPECT_NEAR(float(first.impact.y3) / 2.0f, first.aimY, 16.0f);
    EXPECT_EQ(first.foeEnergyBefore, 500);
    EXPECT_LE(first.foeEnergyAfter, 0);
    // The strike used the silo's rocket: the silo is ready for the next.
    EXPECT_EQ(first.siloAfter, kSiloIdle);

    const StrikeRun second = run();
    EXPECT_EQ(second.failures, std::vector<std::string>{});
    EXPECT_EQ(second.launchMs, first.launchMs);
    ASSERT_FALSE(first.hashes.empty());
    EXPECT_EQ(second.hashes, first.hashes);
}

}  // namespace
}  // namespace zq
