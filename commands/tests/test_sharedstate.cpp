// The shared state that host and clients compare: equal for a client whose mirror holds the host's
// objects, whatever the client's own records, numbers and local objects; different as soon as a
// mirrored object's type, party, energy or position differs.
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/objectreplication.h"
#include "commands/session/sharedstate.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zq {
namespace {

constexpr int16_t kUnit = 1;
constexpr int16_t kShot = 5;
constexpr int16_t kLocalType = int16_t(kNoReplicaType);
constexpr int32_t kClassColumn = 98;

class SharedStateTest : public test::HostClientWorlds {
public:
    void SetUp() override
    {
        test::HostClientWorlds::SetUp();
        test::TypeTable().set(kUnit, kClassColumn, {3}).set(kShot, kClassColumn, {2}).set(kLocalType, kClassColumn, {0}).load();
        RegisterObjectReplicationActions(p.client.dispatcher());
    }
    void TearDown() override
    {
        test::HostClientWorlds::TearDown();
        g_itemDb.clear();
    }

    // A host object announced to the client, as the host's creation announces it.
    _OBJECT* mirrored(int16_t type, int16_t x, int16_t y)
    {
        useHost();
        _OBJECT* object = createMainObject(hostWorld, 2, type, x, y);
        object->sHostObjNr = object->sObjNr;
        object->lNetFlags |= kNetFlagAnnounced;
        EXPECT_TRUE(netmsgWrite(p.host, NetStream::Scheduled,
                                NetMsg<NETMSG_ADDOBJECT>{object->sObjNr, object->lUniqueId, uint16_t(type), 2, x, y, 0}));
        deliver();
        return object;
    }
    uint64_t hostHash()
    {
        useHost();
        return sharedStateHash(true);
    }
    uint64_t clientHash()
    {
        useClient();
        const uint64_t hash = sharedStateHash(false);
        useHost();
        return hash;
    }
};

TEST_F(SharedStateTest, AClientsMirrorHashesAsTheHostsWhateverItsOwnRecordsAndLocalObjects)
{
    // The client's records are taken in another order: its first records hold objects of its own.
    useClient();
    createMainObject(clientWorld, 0, kLocalType, 50, 50);
    createMainObject(clientWorld, 1, kUnit, 60, 60);
    useHost();
    _OBJECT* a = mirrored(kUnit, 100, 200);
    _OBJECT* b = mirrored(kUnit, 300, 400);
    // Each side makes its own type-74 objects and flies its own shots; the host's own unannounced
    // objects are not mirrored at all.
    mirrored(kLocalType, 10, 10);
    mirrored(kShot, 20, 20);
    createMainObject(hostWorld, 2, kUnit, 500, 500);
    ASSERT_NE(clientOf(a->sHostObjNr), nullptr);
    ASSERT_NE(clientOf(b->sHostObjNr), nullptr);
    EXPECT_NE(clientOf(a->sHostObjNr)->sObjNr, a->sObjNr);
    clientOf(a->sHostObjNr)->sOpsId = 4711;
    EXPECT_EQ(clientHash(), hostHash());
    const std::string hostText = sharedStateText(true);
    useClient();
    EXPECT_EQ(sharedStateText(false), hostText);
    useHost();
    size_t objects = 0;
    for (size_t at = hostText.find(" uid "); at != std::string::npos; at = hostText.find(" uid ", at + 1))
        ++objects;
    EXPECT_EQ(objects, 2u) << hostText;
}

TEST_F(SharedStateTest, AMirroredObjectThatDiffersMakesTheHashesDiffer)
{
    const struct {
        const char* what;
        std::function<void(_OBJECT&)> change;
    } cases[] = {
        {"energy", [](_OBJECT& o) { o.sEnergy = uint16_t(o.sEnergy + 1); }},
        {"x", [](_OBJECT& o) { o.fSubX += 0.125f; }},
        {"y", [](_OBJECT& o) { o.fSubY -= 0.125f; }},
        {"party", [](_OBJECT& o) { o.sParty = 3; }},
        {"type", [](_OBJECT& o) { o.sGroup = kUnit + 1; }},
        {"unique id", [](_OBJECT& o) { o.lUniqueId += 1; }},
        {"host number", [](_OBJECT& o) { o.sHostObjNr = int16_t(o.sHostObjNr + 40); }},
    };
    _OBJECT* unit = mirrored(kUnit, 100, 200);
    const uint64_t equal = hostHash();
    ASSERT_EQ(clientHash(), equal);
    for (const auto& c : cases) {
        _OBJECT* copy = clientOf(unit->sHostObjNr);
        ASSERT_NE(copy, nullptr) << c.what;
        const _OBJECT kept = *copy;
        c.change(*copy);
        EXPECT_NE(clientHash(), equal) << c.what;
        *copy = kept;
        EXPECT_EQ(clientHash(), equal) << c.what;
    }
    // An object the client lacks, or one it has that the host deleted, is a difference too.
    _OBJECT* more = mirrored(kUnit, 10, 20);
    useClient();
    _OBJECT* copy = clientOf(more->sHostObjNr);
    ASSERT_NE(copy, nullptr);
    deleteObject(clientWorld, copy->sObjNr, &clientWorld.mainUsed, &clientWorld.mainFree);
    useHost();
    EXPECT_NE(clientHash(), hostHash());
}

}  // namespace
}  // namespace zq
