// Tests of the attribute setters mirrored to peers: what each writes on the host, byte for byte,
// and a host and a client joined in process, where the client applies what the host sent.
#include "behaviour/combat/energy.h"
#include "behaviour/combat/push.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/tests/sampletypesworld.h"
#include "commands/protocol/netmsgids.h"
#include "commands/tests/netmsgpeers.h"

#include <functional>

using namespace zq;
using namespace zq::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for checks on a single setter call. Each call goes through writtenBy, so the bytes
// compared come from that call alone, while the objects keep the values that earlier calls stored
// in them.
class SetterTest : public SampleTypesTest {
protected:
    // Runs the setter on a fresh scheduled stream and answers what it wrote after the prefix.
    Bytes writtenBy(const std::function<void()>& setter)
    {
        // Both resets must come before the setter runs, or bytes and object state left in the
        // layer by an earlier call would mix with this one's output.
        layer.reset(NetStream::Scheduled);
        layer.forgetObjects();
        setter();
        Bytes bytes = written();
        // A result of exactly two bytes becomes empty, which is how the tests below recognise a
        // setter that wrote no message. Shorter output is passed on unchanged, so the iterator
        // never steps past the end.
        return bytes.size() >= 2 ? Bytes(bytes.begin() + 2, bytes.end()) : bytes;
    }
};

// Builds the expected bytes with the opcode's low byte first: opcode 0x0102 with payload {5} gives
// 2, 1, 5.
Bytes message(uint16_t opcode, Bytes payload)
{
    Bytes out;
    out.reserve(2 + payload.size());
    out.push_back(uint8_t(opcode & 0xFF));
    out.push_back(uint8_t(opcode >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

TEST_F(SetterTest, PayloadsByteForByte)
{
    beHost();
    _OBJECT* unit = create(kBuildBot);
    _OBJECT* other = create(kBuildBot);
    // The guard and parent rows expect zeros after this byte, so the object's number has to stay
    // below 256.
    const uint8_t n = uint8_t(other->sObjNr);
    // The setter is held as a callable so that filling the table changes nothing; it runs inside
    // writtenBy, after the stream was reset.
    struct Case {
        const char* name;
        std::function<void()> setter;
        Bytes bytes;
    };
    // The rows run in order on the same unit, so "guard none" and "parent none" clear what the row
    // before them set. Directions wrap to 0..31: 37 becomes 5 and -1 becomes 31. The sight range
    // goes out with its second argument first. NETMSG_SETOBJECTLONG carries a selector byte, then
    // four bytes, lowest first. Progress is scaled to a byte: 0.51 x 255 = 130.05, sent as 130.
    const Case cases[] = {
        {"all directions", [&] { do_obj_setAllDirections(unit, 37, true); }, message(NETMSG_SETALLDIRECTIONS, {5})},
        {"drive wanted", [&] { do_obj_setDriveDirectionWanted(unit, 9, true); },
         message(NETMSG_SETDRIVEDIRECTIONWANTED, {9})},
        {"aim wanted", [&] { do_obj_setAimDirectionWanted(unit, -1, true); },
         message(NETMSG_SETAIMDIRECTIONWANTED, {31})},
        {"aim speed", [&] { do_obj_setChangeAimDirSpeed(unit, 0x0102); },
         message(NETMSG_SETCHANGEAIMDIRSPEED, {2, 1})},
        {"drive speed", [&] { do_obj_setChangeDriveDirSpeed(unit, -2); },
         message(NETMSG_SETCHANGEDRIVEDIRSPEED, {0xFE, 0xFF})},
        {"sight range", [&] { do_obj_setSightRange(unit, 100, 200); }, message(NETMSG_SETSIGHTRANGE, {200, 0, 100, 0})},
        {"operating mode", [&] { do_obj_setOperatingMode(unit, 1); }, message(NETMSG_SETOPERATINGMODE, {1, 0})},
        {"weapon", [&] { do_obj_setCurrentWeapon(unit, 26); }, message(NETMSG_SETCURRENTWEAPON, {26, 0})},
        {"parameter word 4", [&] { do_obj_setParamWord4(unit, 0x01020304); },
         message(NETMSG_SETOBJECTLONG, {9, 4, 3, 2, 1})},
        {"guard", [&] { do_obj_setGuardRef(unit, other); }, message(NETMSG_SETOBJECTLONG, {3, n, 0, 0, 0})},
        {"guard none", [&] { do_obj_setGuardRef(unit, nullptr); },
         message(NETMSG_SETOBJECTLONG, {3, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"parent", [&] { do_obj_setParent(unit, other); }, message(NETMSG_SETPARENT, {n, 0})},
        {"parent none", [&] { do_obj_setParent(unit, nullptr); }, message(NETMSG_SETPARENT, {0xFF, 0xFF})},
        {"progress", [&] { do_obj_setProgressFactor(unit, 0.51f); }, message(NETMSG_SETPROGRESSFACTOR, {130})},
        {"build status", [&] { do_obj_addBuildStatus(unit, 0); }, message(NETMSG_SETCURRBUILDSTATUS, {0, 0, 0, 0})},
        {"handler word", [&] { do_obj_setHandlerWord(unit, 6); }, message(NETMSG_SETOBJECTLONG, {5, 6, 0, 0, 0})},
        {"activity", [&] { do_obj_setActivity(-1, 30, unit, 0); }, message(NETMSG_SETOBJECTLONG, {4, 30, 0, 0, 0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writtenBy(c.setter), c.bytes) << c.name;
}

TEST_F(SetterTest, SettersThatCompareFirst)
{
    beHost();
    _OBJECT* unit = create(kBuildBot);
    _OBJECT* other = create(kBuildBot);
    EXPECT_TRUE(writtenBy([&] { do_obj_setDriveDirectionWanted(unit, unit->sDriveDirectionWanted, true); }).empty());
    // Adding 32 is a full turn, so the wrapped direction equals the stored one and no message goes
    // out.
    EXPECT_TRUE(writtenBy([&] { do_obj_setAimDirectionWanted(unit, unit->sAimDirectionWanted + 32, true); }).empty());
    EXPECT_TRUE(writtenBy([&] { do_obj_setCurrentWeapon(unit, unit->sWeaponType); }).empty());
    EXPECT_TRUE(writtenBy([&] { do_obj_setDriveDirectionWanted(unit, 3, false); }).empty());  // mirroring off
    EXPECT_EQ(unit->sDriveDirectionWanted, 3);

    // The comparison is made on the byte that would be sent: 0.5 x 255 = 127.5 and 0.501 x 255 =
    // 127.755 both truncate to 127.
    do_obj_setProgressFactor(unit, 0.5f);
    EXPECT_TRUE(writtenBy([&] { do_obj_setProgressFactor(unit, 0.501f); }).empty());  // both 127
    // Values above 1 are clamped before they are stored.
    do_obj_setProgressFactor(unit, 1.5f);
    EXPECT_EQ(unit->fProgress, 1.0f);

    do_obj_setGuardRef(unit, other);
    do_obj_setGuardRef(unit, nullptr);
    // Clearing a reference resets only the number, so code that asks whether a guard is set must
    // look at the number and not at the unique id.
    EXPECT_EQ(unit->guardRef.sObjNr, -1);
    EXPECT_EQ(unit->guardRef.lUniqueId, other->lUniqueId);  // the old unique id stays
    do_obj_setParent(unit, other);
    do_obj_setParent(unit, nullptr);
    EXPECT_EQ(unit->parentRef.lUniqueId, other->lUniqueId);

    // Single play stores without writing.
    layer.session().host = false;
    EXPECT_TRUE(writtenBy([&] { do_obj_setSightRange(unit, 1, 2); }).empty());
    EXPECT_EQ(unit->sSightRange[0], 1);
    EXPECT_EQ(unit->sSightRange[1], 2);
}

TEST(MirroredSetterPeers, ChangesOnTheHostReachTheClient)
{
    Peers p;
    CObjectWorld hostWorld;
    // The global points at a local object here, so it is set back to null below, before hostWorld
    // goes out of scope.
    setObjectWorld(&hostWorld);
    hostWorld.setUpPools();
    ASSERT_TRUE(g_itemDb.readFile((std::string(ZQ_BINARY_DIR) + "/data/bmdb.idb").c_str()));
    CNetMsgObjectMessages hostSide(p.host), clientSide(p.client);
    // Without these actions registered, the client's dispatcher would have nothing to apply the
    // attribute messages with.
    RegisterObjectAttributeActions(p.client.dispatcher());

    _OBJECT* unit = hostWorld.mainObject(12);
    unit->sGroup = kBuildBot;
    unit->sHostObjNr = unit->sObjNr;
    unit->sEnergy = 300;
    _OBJECT* guard = hostWorld.mainObject(14);
    guard->sHostObjNr = guard->sObjNr;
    _OBJECT& copy = p.clientWorld.objects[3];
    copy.sGroup = kBuildBot;
    // Both sides start at 300, so the change of -40 has to end at 260 on the client as well.
    copy.sEnergy = 300;
    // The numbers differ on purpose between the two sides: host 12 is client 3 and host 14 is
    // client 5, so a number used without translation would show up in the checks.
    p.client.dispatcher().mapObject(12, 3);
    p.client.dispatcher().mapObject(14, 5);

    setObjectMessages(&hostSide);
    do_obj_setDriveDirectionWanted(unit, 9, true);
    do_obj_setSightRange(unit, 100, 200);
    do_obj_setProgressFactor(unit, 0.51f);
    do_obj_setParamWord4(unit, 77);
    do_obj_setGuardRef(unit, guard);
    do_obj_addEnergy(unit, -40);
    do_obj_setActivity(-1, 4, unit, 250);
    do_obj_setLocked(unit, true);
    // The setters only queue their messages; the flush has to come before the client processes its
    // queue.
    p.host.flush(NetStream::Scheduled);

    // Switched before the queue is processed, so that anything a client action wrote would land in
    // the client's own buffer, which the last check reads.
    setObjectMessages(&clientSide);
    p.client.processQueue(false);
    setObjectMessages(nullptr);
    setObjectWorld(nullptr);
    g_itemDb.clear();

    EXPECT_EQ(copy.sDriveDirectionWanted, 9);
    EXPECT_EQ(copy.sSightRange[0], 100);
    EXPECT_EQ(copy.sSightRange[1], 200);
    // Compared as a byte because the client rebuilds the fraction from 130, and 130 / 255 is not
    // exactly 0.51.
    EXPECT_EQ(progressByte(copy.fProgress), 130);
    EXPECT_EQ(copy.lLongValue, 77);
    // The host sent guard 14; the client stores its own number for that object, 5.
    EXPECT_EQ(copy.guardRef.sObjNr, 5);
    EXPECT_EQ(copy.sEnergy, 260);
    EXPECT_EQ(copy.sActivity, 4);
    EXPECT_EQ(copy.sLockParty, kScriptLockParty);
    EXPECT_TRUE(copy.lObjAttribs2 & kAttr2Locked);
    // The client wrote nothing back.
    EXPECT_EQ(p.client.buffer(NetStream::Immediate).length, kNetMsgHeaderSize);
}

}  // namespace
