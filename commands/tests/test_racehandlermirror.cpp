// The second race's and the cult's handlers on a host with a client: what the host changes on its
// objects reaches the client's copies through the messages it writes (a teleporter's release, a
// droneship's jamming, a hub's release queue).
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/referencevectors.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/objectstateactions.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/gpetable.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace zq::test;

namespace {

// A host and a client world run side by side, and the handlers are called on the host's objects
// alone. Each object comes from shared(), which also writes the message that makes the client's
// copy. After a handler has run, deliver() has to pass its messages on before the copy, looked up
// by the host's object number, is compared with the original.
constexpr int16_t kUnit = 1;
constexpr int16_t kDroneship = 350;
constexpr int16_t kTeleporter = 856;
constexpr NetStream kS = NetStream::Scheduled;

class RaceHandlerMirrorTest : public HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kDroneship, 98, {3})
            .set(kDroneship, 346, {6000})
            .set(kTeleporter, 98, {4})
            .set(kTeleporter, 346, {1000})
            .load();
        // The client changes its copies through the actions registered here, so this has to happen
        // before the first shared() delivers anything.
        RegisterObjectReplicationActions(p.client.dispatcher());
        RegisterObjectStateActions(p.client.dispatcher());
        RegisterObjectAttributeActions(p.client.dispatcher());
        g_partyRelations.reset();
        // Each direction of a relation is an entry of its own, so the hostility of parties 1 and 2
        // is set twice.
        g_partyRelations.set(1, 2, CPartyRelations::kHostile);
        g_partyRelations.set(2, 1, CPartyRelations::kHostile);
        fillDirectionTables();
    }
    void TearDown() override
    {
        // The relations and the item table are globals that outlive the fixture; left filled, they
        // would carry over into the next test.
        g_partyRelations.reset();
        HostClientWorlds::TearDown();
        g_itemDb.clear();
    }
    // An object in the host's world with its copy in the client's world.
    _OBJECT* shared(int16_t type, int16_t party, int16_t x, int16_t y)
    {
        _OBJECT* object = createMainObject(hostWorld, party, type, x, y);
        object->sHostObjNr = object->sObjNr;
        netmsgWrite(p.host, kS,
                    NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(type), party, x, y, 0});
        deliver();
        return object;
    }
};

TEST_F(RaceHandlerMirrorTest, ATeleportersReleaseAndAJammingReachTheClient)
{
    _OBJECT* teleporter = shared(kTeleporter, 1, 1000, 1000);
    _OBJECT* unit = shared(kUnit, 1, 300, 300);
    // The unit goes into collection 0 and off the map, so it waits inside the teleporter and the
    // copy counts 1 before the release.
    do_col_add(teleporter, 0, unit, true);
    do_obj_setOnMap(unit, false, true);
    evtAiTeleporter(teleporter, 299);
    deliver();
    _OBJECT* teleporterCopy = clientOf(teleporter->sObjNr);
    _OBJECT* unitCopy = clientOf(unit->sObjNr);
    ASSERT_NE(teleporterCopy, nullptr);
    ASSERT_NE(unitCopy, nullptr);
    EXPECT_EQ(do_obj_getColCount(teleporterCopy, 0), 1);

    // This event empties the collection: the count falls from 1 to 0, and the unit, created at
    // 300, 300, comes out at the teleporter's own 1000, 1000.
    evtAiTeleporter(teleporter, 328);
    deliver();
    EXPECT_EQ(do_obj_getColCount(teleporterCopy, 0), 0);
    EXPECT_FLOAT_EQ(unitCopy->fSubX, 1000.0f);
    EXPECT_FLOAT_EQ(unitCopy->fSubY, 1000.0f);

    // The player's toggle: the gate's pending mark (counter 3) reaches the client.
    reqAiTeleporter(teleporter, nullptr, 21, 0);
    deliver();
    EXPECT_EQ(teleporterCopy->sSpecialCounters[2], 1);

    _OBJECT* ship = shared(kDroneship, 1, 1500, 1500);
    _OBJECT* target = shared(kUnit, 2, 1600, 1500);
    ship->sOperatingMode = 1;
    setLinkedObject(ship, target);
    evtAiDroneship(ship, 328);
    evtAiDroneship(ship, 328);
    deliver();
    _OBJECT* targetCopy = clientOf(target->sObjNr);
    ASSERT_NE(targetCopy, nullptr);
    // The host's bit is checked first, because the comparison below would also hold if neither
    // side had it set.
    EXPECT_TRUE(target->lObjAttribs4 & kAttr4Bit28);
    EXPECT_EQ(targetCopy->lObjAttribs4 & kAttr4Bit28, target->lObjAttribs4 & kAttr4Bit28);
}

}  // namespace
