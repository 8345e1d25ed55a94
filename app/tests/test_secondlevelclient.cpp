// Host and client on the second sample level, where the second race meets the cult: the host starts
// the level and announces its placed objects to the client, which acts on every object message as
// the game does. A worker harvests the field beside its station and the cult's six slaves walk into
// their hub; frame by frame the client's copies of the walking units stand where the host's stand
// (within a few units) and are on or off the map alike, and at the end the copies of the worker,
// the field, the hub and the slaves hold what the host's hold: the worker's load, the field's
// energy and the slaves inside the hub.
#include "app/control/gamemessageactions.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/hostclientframes.h"
#include "app/tests/levelstartsupport.h"
#include "app/typedata/idtables.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/party/party.h"
#include "behaviour/state/referencevectors.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/hostclientworlds.h"
#include "map/level/levelcalls.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opsobjects.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int32_t kFrames = 1500;  // a minute of game time
constexpr NetStream kS = NetStream::Scheduled;
constexpr NetStream kI = NetStream::Immediate;
constexpr int32_t kWorkerId = 2;
constexpr int32_t kFieldId = 42;
constexpr int32_t kHubId = 21;
const int32_t kSlaveIds[] = {22, 23, 24, 25, 26, 27};
constexpr int32_t kGreen = 3;  // the load kind of a green field
constexpr uint32_t kAttr3OffMap = 1u << 26;

class SecondLevelClientTest : public HostClientFrames {
protected:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        fillDirectionTables();
        setObjectMessages(nullptr);  // the level starts as in single play; the test announces it
        ASSERT_NO_FATAL_FAILURE(test::PrepareLevelStart());
        m_state = g_gameState;
        setRandom(&m_random);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        setObjectWorld(&hostWorld);
        ResetGameTickState();
        ResetGameTicks(0);
        setObjectTypeNames(&g_idsGroup);
        StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 1);
        ASSERT_EQ(g_gameState, 30) << "level not started";
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        clientWorld.createSectorGrids(2048, 2048);
        RegisterGameMessageActions(p.client.dispatcher());
        useHost();
    }
    void TearDown() override
    {
        setObjectMessages(nullptr);
        setObjectWorld(&hostWorld);
        LeaveGame();
        routeServer().clear();
        for (CObjectWorld* w : {&hostWorld, &clientWorld}) {
            setObjectWorld(w);
            for (int32_t i = 0; i < kPathSlots; ++i)
                freeObjectPath(*w->mainObject(i));
            w->deleteAllObjects();
        }
        useHost();
        HostClientWorlds::TearDown();
        setRandom(nullptr);
        g_animTicks = 0;
        ResetGameTicks(0);
        ResetGameTickState();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ForgetCurrentMapName();
        setObjectTypeNames(nullptr);
        g_partyRelations.reset();
        g_gameState = m_state;
        test::ReleaseLevelStartResources();
    }

    _OBJECT* clientOf(const _OBJECT* host) { return host ? HostClientWorlds::clientOf(host->sObjNr) : nullptr; }

    // The host's placed objects announced to the client, squads grouped alike on both sides.
    void announceLevel()
    {
        std::vector<_OBJECT*> placed;
        forEachObjectPtr(&hostWorld.mainUsed, [&](_OBJECT* o) {
            if (!o->bDeleted && o->lUniqueId != -1 && getTypeClass(o->sGroup) != 2)
                placed.push_back(o);
            return 0;
        });
        for (const _OBJECT* o : placed)
            netmsgWrite(p.host, kS,
                        NetMsg<NETMSG_ADDOBJECT>{o->sObjNr, o->lUniqueId, uint16_t(o->sGroup), o->sParty,
                                                 int16_t(o->fSubX), int16_t(o->fSubY), 0});
        deliver();
        const bool recording = std::exchange(g_cmdRecording, false);
        useClient();
        for (const _OBJECT* o : placed) {
            const _OBJECT* leader = squadMembersOrSelf(const_cast<_OBJECT*>(o)).front();
            if (leader != o && clientOf(o) && clientOf(leader))
                appendToCmdGroup(clientOf(o), clientOf(leader), false, false, false);
        }
        useHost();
        g_cmdRecording = recording;
    }

    // One frame on both sides; how far apart the watched host objects and their copies stand
    // after it at most (the copies drive on their own steps from the host's orders, so they follow
    // within a few units), a copy missing or on and off the map unlike its object counting as far.
    float frame(const std::vector<_OBJECT*>& watched)
    {
        hostFrame();
        p.host.flush(kI);
        deliver();
        clientFrame();
        float most = 0.0f;
        for (const _OBJECT* o : watched) {
            const _OBJECT* copy = clientOf(o);
            if (!copy || (copy->lObjAttribs3 & kAttr3OffMap) != (o->lObjAttribs3 & kAttr3OffMap))
                return 1e9f;
            most = std::max(most, std::hypot(copy->fSubX - o->fSubX, copy->fSubY - o->fSubY));
        }
        return most;
    }
    // A count of the object's reference collection on either side.
    int32_t collectionCount(_OBJECT* host, int32_t collection, bool client)
    {
        if (client)
            useClient();
        const int32_t n = do_obj_getColCount(client ? clientOf(host) : host, collection);
        useHost();
        return n;
    }

    test::GameFolder m_folder{true};
    int16_t m_state = 0;
    CRandom m_random{5};
};

TEST_F(SecondLevelClientTest, AWorkerHarvestsAndSlavesEnterTheirHubAlikeOnHostAndClient)
{
    _OBJECT* worker = findObjectByOpsId(kWorkerId);
    _OBJECT* field = findObjectByOpsId(kFieldId);
    _OBJECT* hub = findObjectByOpsId(kHubId);
    ASSERT_TRUE(worker && field && hub);
    std::vector<_OBJECT*> slaves;
    for (int32_t id : kSlaveIds)
        if (_OBJECT* slave = findObjectByOpsId(id))
            slaves.push_back(slave);
    ASSERT_EQ(slaves.size(), 6u);

    announceLevel();
    for (const _OBJECT* o : {worker, field, hub})
        ASSERT_NE(clientOf(o), nullptr) << o->sObjNr;
    for (const _OBJECT* slave : slaves)
        ASSERT_NE(clientOf(slave), nullptr) << slave->sObjNr;

    // From here on the host tells the client what changes.
    useHost();
    const int32_t fieldBefore = field->sEnergy;
    CGroupCmdUtils::addHarvest(worker, field, 0);
    for (_OBJECT* slave : slaves)
        CGroupCmdUtils::addEnterHub(slave, hub, 0);
    std::vector<_OBJECT*> watched = slaves;
    watched.push_back(worker);

    float mostApart = 0.0f;
    int32_t mostApartFrame = -1;
    int32_t housedMost = 0;
    int32_t housedApart = 0;  // frames after which the copy of the hub held another count
    for (int32_t f = 0; f < kFrames; ++f) {
        const float apart = frame(watched);
        if (apart > mostApart) {
            mostApart = apart;
            mostApartFrame = f;
        }
        const int32_t housed = collectionCount(hub, 0, false);
        housedMost = std::max(housedMost, housed);
        housedApart += housed != collectionCount(hub, 0, true);
    }

    EXPECT_LT(field->sEnergy, fieldBefore) << "the worker harvests the field";
    EXPECT_GT(housedMost, 0) << "slaves go into the hub";
    EXPECT_LT(mostApart, 4.0f) << "at frame " << mostApartFrame;
    EXPECT_EQ(housedApart, 0) << "the copy of the hub houses the same slaves";
    // The end states alike.
    EXPECT_EQ(extractorLoad(*clientOf(worker), kGreen), extractorLoad(*worker, kGreen));
    EXPECT_EQ(clientOf(field)->sEnergy, field->sEnergy);
    for (const _OBJECT* slave : slaves)
        EXPECT_EQ(clientOf(slave)->lObjAttribs3 & kAttr3OffMap, slave->lObjAttribs3 & kAttr3OffMap) << slave->sObjNr;
}

}  // namespace
