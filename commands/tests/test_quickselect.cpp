// The quick-select groups: assigning by opsid takes the whole squad, the first live member skips
// the gone and the destroyed, a group follows its best member, and the saved block of ten opsids
// comes back as groups at the next update.
#include "commands/input/selectioncalls.h"

#include "objects/orders/cmdgroups.h"
#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/io/datastream.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace zq::test;

namespace {

class QuickSelectTest : public GroupWorldTest {
protected:
    void TearDown() override
    {
        g_quickSelect.clear();
        GroupWorldTest::TearDown();
    }
    std::vector<int32_t> saved()
    {
        _datastream stream(64);
        g_quickSelect.save(stream);
        std::vector<int32_t> values;
        stream.rewind();
        for (int32_t i = 0; i < stream.getSize() / 4; ++i)
            values.push_back(stream.readLong());
        return values;
    }
};

TEST_F(QuickSelectTest, AssignTakesTheSquadOfTheOpsIdAndOutOfRangeGroupsDoNothing)
{
    _OBJECT* leader = create();
    _OBJECT* member = create(kSoldier, 1, 320, 400);
    appendToCmdGroup(member, leader, true, true, true);
    _OBJECT* loose = create(kSoldier, 1, 600, 400);

    g_quickSelect.assign(2, member->sOpsId);
    EXPECT_EQ(g_quickSelect.group(2).size(), 2);
    g_quickSelect.assign(4, loose->sOpsId);
    EXPECT_EQ(g_quickSelect.group(4).size(), 1);
    EXPECT_EQ(cui_getQsFirstOpsId(4), loose->sOpsId);
    EXPECT_EQ(cui_findObjectQs(loose->sOpsId), 4);
    EXPECT_EQ(cui_findObjectQs(123456), -1);

    g_quickSelect.assign(10, loose->sOpsId);
    g_quickSelect.assign(-1, loose->sOpsId);
    EXPECT_EQ(cui_getQsFirstOpsId(10), -1);
    EXPECT_EQ(cui_getQsFirstOpsId(-1), -1);
    // An opsid nobody carries empties the group.
    g_quickSelect.assign(4, 987654);
    EXPECT_EQ(g_quickSelect.group(4).size(), 0);
}

TEST_F(QuickSelectTest, TheFirstLiveMemberSkipsTheGoneAndTheDestroyed)
{
    _OBJECT* first = create(kSoldier, 1, 300, 400);
    _OBJECT* second = create(kSoldier, 1, 320, 400);
    _OBJECT* third = create(kSoldier, 1, 340, 400);
    appendToCmdGroup(second, first, true, true, true);
    appendToCmdGroup(third, first, true, true, true);
    g_quickSelect.assign(3, first->sOpsId);
    ASSERT_EQ(g_quickSelect.group(3).size(), 3);
    first->bDeleted = 1;
    second->bDestroyed = 1;
    EXPECT_EQ(getQsFirstLiveMember(3), third);
    EXPECT_EQ(cui_getQsFirstOpsId(3), -1);  // the first object is gone
    EXPECT_EQ(getQsFirstLiveMember(5), nullptr);
    EXPECT_EQ(getQsFirstLiveMember(10), nullptr);
}

TEST_F(QuickSelectTest, TheUpdateFollowsTheBiggestSquadAndSkipsAnEarlierGroupsFirst)
{
    // Squad members carry their squad's opsid.
    _OBJECT* soldier = create(kSoldier, 1, 300, 400);
    _OBJECT* medic = create(kMedic, 1, 320, 400);
    appendToCmdGroup(medic, soldier, true, true, true);
    ASSERT_EQ(medic->sOpsId, soldier->sOpsId);
    _OBJECT* loose = create(kSoldier, 1, 600, 400);
    g_quickSelect.assign(0, soldier->sOpsId);
    g_quickSelect.assign(1, soldier->sOpsId);
    g_quickSelect.assign(2, loose->sOpsId);
    g_quickSelect.update();
    EXPECT_EQ(cui_getQsFirstOpsId(0), soldier->sOpsId);
    EXPECT_EQ(g_quickSelect.group(0).size(), 2);
    // Group 1 may not take the squad that is group 0's first: it has nothing else.
    EXPECT_EQ(cui_getQsFirstOpsId(1), -1);
    EXPECT_EQ(cui_getQsFirstOpsId(2), loose->sOpsId);

    // A member that dies is passed over: the group follows the one left.
    g_quickSelect.assign(3, loose->sOpsId);
    _OBJECT* other = create(kSoldier, 1, 800, 400);
    g_quickSelect.assign(4, other->sOpsId);
    other->bDestroyed = 1;
    g_quickSelect.update();
    EXPECT_EQ(cui_getQsFirstOpsId(4), -1);
}

TEST_F(QuickSelectTest, TheSavedBlockComesBackAtTheNextUpdate)
{
    _OBJECT* a = create(kSoldier, 1, 300, 400);
    _OBJECT* b = create(kSoldier, 1, 500, 400);
    _OBJECT* dying = create(kSoldier, 1, 700, 400);
    g_quickSelect.assign(1, a->sOpsId);
    g_quickSelect.assign(7, b->sOpsId);
    g_quickSelect.assign(8, dying->sOpsId);
    dying->bDestroyed = 1;
    const std::vector<int32_t> expected = {-1, a->sOpsId, -1, -1, -1, -1, -1, b->sOpsId, -1, -1};
    EXPECT_EQ(saved(), expected);

    _datastream block(64);
    g_quickSelect.save(block);
    g_quickSelect.clear();
    block.rewind();
    ASSERT_TRUE(g_quickSelect.load(block));
    EXPECT_EQ(g_quickSelect.pending(), expected);
    EXPECT_EQ(cui_getQsFirstOpsId(1), -1);  // not before the update
    g_quickSelect.update();
    EXPECT_TRUE(g_quickSelect.pending().empty());
    EXPECT_EQ(cui_getQsFirstOpsId(1), a->sOpsId);
    EXPECT_EQ(cui_getQsFirstOpsId(7), b->sOpsId);
    EXPECT_EQ(g_quickSelect.group(8).size(), 0);

    // A short block changes nothing.
    _datastream shortBlock(64);
    shortBlock.writeLong(5);
    shortBlock.rewind();
    EXPECT_FALSE(g_quickSelect.load(shortBlock));
    EXPECT_TRUE(g_quickSelect.pending().empty());
}

}  // namespace
