// Objects of every sample type created from the generated item database of the sample folder.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/typedata/idtables.h"
#include "app/typedata/itemdbloader.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/party/party.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "platform/files/files.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

namespace zq {
namespace {

// Loads the generated item database into a fresh object world for each test, then checks it from
// two sides: that a group's name resolves to the row it sits in, and that objects created from the
// type rows carry the expected handlers, attribute bits, keys and supply cost. The item database,
// the party table and the current object world are global, so the fixture sets them up before each
// test and lets go of the world and the loaded names afterwards.
class SampleObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDir(std::string(ZQ_BINARY_DIR) + "/data"));
        ASSERT_TRUE(LoadItemDb());
        // Supply adds up in the global party table, so a total left by an earlier test would break
        // the exact sums checked below.
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        setObjectWorld(&world);
        world.createSectorGrids(2048, 2048);
    }
    void TearDown() override
    {
        // The global pointer is cleared here because the world is a member of the fixture and is
        // destroyed after this method.
        setObjectWorld(nullptr);
        FreeTypeTileGroupsAndNames();
        platform::setCurrentDir(previous);
    }
    std::string previous;
    CObjectWorld world;
};

uint32_t processOf(void (*fn)(_OBJECT*))
{
    // Comparing the result with an object's hProcess relies on the table giving the same number
    // again for a handler it already holds.
    return uint32_t(handlerTable().add(HandlerKind::Process, fn, "default"));
}

TEST_F(SampleObjects, GroupRowsSitAtTheirNumbers)
{
    int groups = 0;
    for (size_t row = 0; row < g_itemDb.itemNames.size(); ++row) {
        const char* name = g_itemDb.itemNames[row].text();
        if (std::strncmp(name, "GROUP_", 6) != 0)
            continue;
        ++groups;
        EXPECT_EQ(g_idsGroup.getId(name), int32_t(row)) << name;
    }
    // Without a lower bound the loop would also pass on a table with no group rows.
    EXPECT_GE(groups, 6);
    EXPECT_FLOAT_EQ(settingsFloat(kColReloadShortening), 0.25f);
}

TEST_F(SampleObjects, EveryTypeCreatedForPartyTwo)
{
    struct Case {
        int16_t type;
        int32_t cls;
        uint32_t process;  // 0: the type's own cell
        uint32_t attribs2;
    };
    // The added terms are separate bits, so sum and bitwise or agree: type 16 gives 0x24210218.
    const Case cases[] = {
        // The sample's units take part in mutual collision avoidance (column 123): no bit 16.
        {1, 3, processOf(&ProcessDefaultClass3), 0x98400080u},
        {2, 3, processOf(&ProcessDefaultClass3), 0x98400080u | 0x02000000u | 0x00000800u | 0x00080000u},
        {3, 3, processOf(&ProcessDefaultClass3), 0x98400080u},
        {9, 1, processOf(&ProcessDefault), 0x80000000u},
        // a factory (104) and, like the main store, a network member (96)
        {16, 4, processOf(&ProcessDefault), 0x20200200u + 0x18u + 0x00010000u + 0x04000000u},
        {19, 5, processOf(&ProcessDefault), 0x20200200u + 0x18u + 0x00010000u},  // a main store: column 107
        {26, 2, 0, 0},
        {225, 6, processOf(&ProcessDefaultClass6), 0},
    };
    // Keys run on by one per creation in a new world, so the eight cases take 66000 to 66007 in
    // table order.
    int32_t key = 66000;
    int32_t supply = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(getTypeClass(c.type), c.cls);
        _OBJECT* object = createMainObject(world, 2, c.type, 500, 600);
        ASSERT_NE(object, nullptr);
        if (c.process)
            EXPECT_EQ(object->hProcess, c.process);
        else
            EXPECT_EQ(int32_t(object->hProcess), g_itemDb.getLong(c.type, kColProcess, 0));
        // Two zeros would pass the comparison with the type's cell, so a missing handler is caught
        // here.
        EXPECT_NE(object->hProcess, 0u);
        EXPECT_EQ(object->lObjAttribs2, c.attribs2);
        EXPECT_EQ(object->lObjAttribs1, c.cls == 3 ? 0x10000000u : 0u);
        EXPECT_EQ(object->sDriveDirection, 28);
        EXPECT_EQ(object->sAimDirection, 28);
        EXPECT_EQ(object->sOpsId, key);
        EXPECT_EQ(object->lUniqueId, key);
        EXPECT_EQ(object->sFilingX[kGridProbe], kNotFiled);
        EXPECT_EQ(object->lSinceLastShot, 150000);
        EXPECT_EQ(object->lLastDamageTick, -5000000);
        EXPECT_EQ(object->sParty, c.cls == 6 ? 0 : 2);
        ++key;
        // A class 6 object lands in party 0 although party 2 is asked for, so its supply is left
        // out of party 2's sum.
        if (c.cls != 6)
            supply += typeLong(c.type, kColSupply);
    }
    EXPECT_EQ(g_parties[2].sSupply, supply);

    // Flag every object and sweep: single play frees them all and refunds the supply.
    forEachObjectPtr(&world.mainUsed, [](_OBJECT* object) {
        object->bDeleted = 1;
        return 0;
    });
    sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
    EXPECT_EQ(world.mainUsed.lObjectCnt, 0);
    EXPECT_EQ(g_parties[2].sSupply, 0);
}

}  // namespace
}  // namespace zq
