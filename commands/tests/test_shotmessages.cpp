// Tests of the shot messages at a client: a shot the host launches starts on the client at the
// host's point with its direction, gravity and heights; bad messages are dropped.
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/impact/clientshot.h"
#include "objects/motion/aiming.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/geometry/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zq;

namespace {

constexpr int16_t kShooter = 1;
constexpr int16_t kShot = 2;
constexpr int16_t kNotAShot = 3;

// What the host knows of a launched shot: its start point (y doubled), direction (y doubled),
// gravity.
struct Launch {
    float x0, y0, z0;
    float dx, dy, dz;
    float gravity;
};

class ShotMessages : public test::HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        test::TypeTable().set(kShooter, 98, {3}).set(kShot, 98, {2}).set(kNotAShot, 98, {6}).load();
        RegisterObjectReplicationActions(p.client.dispatcher());
        p.clientShell.logMode = 2;
        hostWorld.createSectorGrids(4096, 4096);
        clientWorld.createSectorGrids(4096, 4096);
    }
    void TearDown() override
    {
        HostClientWorlds::TearDown();
        g_itemDb.clear();
    }

    // The shooter on the host and its client copy, loaded.
    _OBJECT* shooter()
    {
        _OBJECT* object = createMainObject(hostWorld, 1, kShooter, 300, 400);
        object->sHostObjNr = object->sObjNr;
        netmsgWrite(p.host, NetStream::Scheduled,
                    NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(kShooter), 1, 300, 400, 2});
        deliver();
        clientOf(object->sObjNr)->lObjAttribs2 |= kAttr2WeaponLoaded;
        return object;
    }
    // The host's message for the launch, its bytes made the way the launcher makes them: 54 with a
    // gravity, else 53.
    void send(int16_t shotNr, int16_t shooterNr, int16_t type, const Launch& l)
    {
        const auto x = int16_t(truncateToLong(l.x0));
        const auto y = int16_t(truncateToLong(l.y0));
        const auto z = int16_t(truncateToLong(l.z0));
        const auto bx = int8_t(truncateToLong(l.dx * 127.0));
        const auto by = int8_t(truncateToLong(l.dy * 0.5 * 127.0));
        const auto bz = int16_t(truncateToLong(l.dz * 100.0));
        if (l.gravity != 0.0f)
            netmsgWrite(p.host, NetStream::Scheduled,
                        NetMsg<NETMSG_ADDSHOTOBJECT>{shotNr, shooterNr, type, x, y, z, bx, by, bz, l.gravity});
        else
            netmsgWrite(p.host, NetStream::Scheduled,
                        NetMsg<NETMSG_ADDSHOTOBJECT_NODZINC>{shotNr, shooterNr, type, x, y, z, bx, by, bz});
        deliver();
    }
};

TEST_F(ShotMessages, AHostShotStartsOnTheClientAtTheHostsPointAndDirection)
{
    _OBJECT* gun = shooter();
    // Straight, arced upward, to the lower left, and a steep one.
    const Launch launches[] = {
        {640.7f, 1701.9f, 12.5f, 0.8f, 1.2f, -0.05f, 0.0f},
        {1000.0f, 2000.0f, 30.0f, 0.6f, -1.6f, 0.31f, -0.0004f},
        {77.0f, 95.0f, 0.0f, -0.99f, -0.28f, 0.0f, 0.0f},
        {500.0f, 600.0f, 100.0f, 0.0f, 0.0f, -1.0f, 0.0f},
    };
    int16_t shotNr = 40;
    for (const Launch& l : launches) {
        send(shotNr, gun->sObjNr, kShot, l);
        _OBJECT* shot = clientOf(shotNr);
        ASSERT_NE(shot, nullptr) << shotNr;
        EXPECT_EQ(shot->sHostObjNr, shotNr);
        EXPECT_EQ(shot->sParty, 0);
        EXPECT_EQ(shot->fFlight[0], std::trunc(l.x0));
        EXPECT_EQ(shot->fFlight[1], std::trunc(l.y0));
        EXPECT_EQ(shot->fFlight[2], std::trunc(l.z0));
        EXPECT_EQ(objectMapX(*shot), std::trunc(l.x0));
        EXPECT_EQ(objectMapY(*shot), std::trunc(l.y0) * 0.5f);
        EXPECT_EQ(shot->fHeight, std::trunc(l.z0));
        // Within one step of each byte scale.
        EXPECT_NEAR(shot->fFlight[3], l.dx, 1.0 / 127.0);
        EXPECT_NEAR(shot->fFlight[4], l.dy, 1.0 / 63.5);
        EXPECT_NEAR(shot->fFlight[5], l.dz, 1.0 / 100.0);
        EXPECT_EQ(shot->fFlight[6], l.gravity);
        EXPECT_EQ(shot->fFlight[7], shot->fFlight[2]);  // the height offset starts at the start height
        EXPECT_EQ(shot->fFlight[8], shot->fFlight[5]);  // the height slope is the vertical direction
        EXPECT_EQ(shot->sDriveDirection, shotDirection32(int8_t(truncateToLong(l.dx * 127.0)),
                                                         int8_t(truncateToLong(l.dy * 63.5))));
        EXPECT_EQ(shot->sAimDirection, shot->sDriveDirection);
        ++shotNr;
    }
    // The shot took the shooter's load.
    EXPECT_FALSE(clientOf(gun->sObjNr)->lObjAttribs2 & kAttr2WeaponLoaded);
}

TEST_F(ShotMessages, BadShotMessagesAreDroppedAndAnUnmappedShooterOnlySkipsItsBit)
{
    _OBJECT* gun = shooter();
    const Launch l{100.0f, 200.0f, 5.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    send(9000, gun->sObjNr, kShot, l);
    EXPECT_NE(p.clientShell.log.find("hostobjnr 9000 invalid"), std::string::npos) << p.clientShell.log;
    send(50, gun->sObjNr, kNotAShot, l);
    EXPECT_EQ(clientOf(50), nullptr);
    send(51, gun->sObjNr, 999, l);
    EXPECT_EQ(clientOf(51), nullptr);
    Launch nan = l;
    nan.gravity = std::numeric_limits<float>::quiet_NaN();
    send(52, gun->sObjNr, kShot, nan);
    EXPECT_EQ(clientOf(52), nullptr);
    EXPECT_TRUE(clientOf(gun->sObjNr)->lObjAttribs2 & kAttr2WeaponLoaded);
    // A shooter the client does not know: the shot still starts.
    send(53, 777, kShot, l);
    ASSERT_NE(clientOf(53), nullptr);
    EXPECT_EQ(objectMapX(*clientOf(53)), 100.0f);
}

}  // namespace
