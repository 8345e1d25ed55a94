// A party's research queue: order, repeats, a full queue and removal.
#include "behaviour/economy/upgradequeue.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(UpgradeQueue, ItemsQueueOnceInOrderAndLeaveFromAnywhere)
{
    _PARTY party;
    EXPECT_EQ(AddUpgradeToQueue(party, 11), 0);
    EXPECT_EQ(AddUpgradeToQueue(party, 12), 1);
    EXPECT_EQ(AddUpgradeToQueue(party, 11), 0);  // already queued: its slot, nothing changes
    EXPECT_EQ(upgradeQueueCount(party), 2);
    for (int16_t item = 13; item < 13 + 14; ++item)
        AddUpgradeToQueue(party, item);
    EXPECT_EQ(upgradeQueueCount(party), kUpgradeQueueSize);
    EXPECT_EQ(AddUpgradeToQueue(party, 99), kUpgradeQueueSize);  // full: takes nothing
    EXPECT_EQ(upgradeQueuePosition(party, 99), -1);

    EXPECT_EQ(RemoveUpgradeFromQueue(party, 12), 0);
    EXPECT_EQ(party.upgradeQueue[1], 13);
    EXPECT_EQ(party.upgradeQueue[15], 0);
    EXPECT_EQ(upgradeQueueCount(party), 15);
    EXPECT_EQ(RemoveUpgradeFromQueue(party, 12), kUpgradeQueueSize);  // not queued
    EXPECT_EQ(RemoveUpgradeFromQueue(party, 26), 0);  // the last item
    EXPECT_EQ(upgradeQueueCount(party), 14);
}

}  // namespace
}  // namespace zq
