// The quick-select groups' first live member: stale and destroyed members are passed over.
#include "commands/input/selectioncalls.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

class QuickSelectTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        TypeTable{}.set(1, 98, {3}).load();
    }
    void TearDown() override
    {
        g_quickSelect.clear();
        ObjectWorldTest::TearDown();
    }
    _OBJECT* create(int16_t x) { return createMainObject(world(), 1, 1, x, 1000); }
};

TEST_F(QuickSelectTest, TheFirstLiveMemberSkipsTheGoneAndTheDestroyed)
{
    _OBJECT* gone = create(1000);
    _OBJECT* dead = create(1100);
    _OBJECT* live = create(1200);
    const int32_t goneUid = gone->lUniqueId;
    deleteObject(world(), gone->sObjNr, &world().mainUsed, &world().mainFree);
    dead->bDestroyed = 1;
    g_quickSelect.assign(3, {goneUid, dead->lUniqueId, live->lUniqueId});
    g_quickSelect.assign(4, {dead->lUniqueId});
    EXPECT_EQ(getQsFirstLiveMember(3), live);
    EXPECT_EQ(getQsFirstLiveMember(4), nullptr);
    EXPECT_EQ(getQsFirstLiveMember(5), nullptr);  // empty
    EXPECT_EQ(getQsFirstLiveMember(-1), nullptr);
    EXPECT_EQ(getQsFirstLiveMember(10), nullptr);
}

}  // namespace
