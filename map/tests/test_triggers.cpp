// Tests of triggers (ids, waiting counts, firing, removal) and of sub-missions (growth by number,
// refused numbers, parameters and results).
#include "map/missions/submissions.h"
#include "map/missions/triggers.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

TEST(TriggersTest, ATriggerNobodyWaitedForStaysWithValueZero)
{
    // A new trigger starts at 0 and stays. Only a count brought back down to 0 by addValue deletes
    // it.
    CTriggers triggers;
    const int32_t id = triggers.create();
    EXPECT_EQ(id, 0);
    ASSERT_NE(triggers.find(id), nullptr);
    EXPECT_EQ(triggers.find(id)->value, 0);
    EXPECT_EQ(triggers.isFired(id), 0);
    // The count goes 1, 2, 1, so the trigger must still be there for the next check.
    triggers.addValue(id, 1);
    triggers.addValue(id, 1);
    triggers.addValue(id, -1);
    ASSERT_NE(triggers.find(id), nullptr);
    triggers.addValue(id, -1);  // the last waiter consumed it
    EXPECT_EQ(triggers.find(id), nullptr);
    // An id without a trigger reads as fired: this is 1 although fire() was never called.
    EXPECT_EQ(triggers.isFired(id), 1);
}

TEST(TriggersTest, FiringAnUnknownIdChangesNothingAndAnswersOne)
{
    CTriggers triggers;
    const int32_t a = triggers.create();
    const int32_t b = triggers.create();
    EXPECT_EQ(triggers.fire(77), 1);
    EXPECT_EQ(triggers.isFired(a), 0);
    EXPECT_EQ(triggers.fire(b), 1);
    EXPECT_EQ(triggers.isFired(b), 1);
    EXPECT_EQ(triggers.isFired(a), 0);
    EXPECT_EQ(triggers.triggers().size(), 2u);
    // b is 1, so b + 65536 is 0x10001, whose low 16 bits are 1 again.
    EXPECT_EQ(triggers.find(b + 65536), triggers.find(b));  // ids compare as 16 bits
    EXPECT_TRUE(triggers.remove(a));
    EXPECT_FALSE(triggers.remove(a));
    EXPECT_EQ(triggers.triggers().front().id, b);
}

TEST(TriggersTest, IdsWrapAndSkipLiveTriggers)
{
    CTriggers triggers;
    for (int32_t i = 0; i < CTriggers::kIdCount; ++i)
        ASSERT_EQ(triggers.create(), i);
    EXPECT_EQ(triggers.create(), -1);  // every id held
    EXPECT_TRUE(triggers.remove(0));
    // The counter wraps past the top and takes 0, the single free id.
    EXPECT_EQ(triggers.create(), 0);
    EXPECT_TRUE(triggers.remove(5));
    EXPECT_TRUE(triggers.remove(9));
    // The search goes on after 0, passes the live ids 1 to 4 and stops at the first gap.
    EXPECT_EQ(triggers.create(), 5);  // trigger 0 lives: the next free id
    EXPECT_EQ(triggers.find(5)->value, 0);
    EXPECT_EQ(triggers.create(), 9);
    // clear() also resets the counter. With the old counter kept, the next id would be 10, not 0.
    triggers.clear();
    EXPECT_EQ(triggers.create(), 0);
}

TEST(TriggersTest, RestoreTakesTheSavedListAndNextId)
{
    CTriggers triggers;
    // The second argument is the id to try first, not an id promised to be free.
    triggers.restore({CTrigger(3, 2, 0), CTrigger(4, 1, 1)}, 4);
    EXPECT_EQ(triggers.find(4)->fired, 1);
    EXPECT_EQ(triggers.create(), 5);  // 4 is held
    EXPECT_EQ(triggers.nextId(), 6);
}

TEST(SubMissionsTest, ResultsForFiveCreateEmptyEntriesBeforeIt)
{
    CSubMissions subMissions;
    // Setting number 5 grows the list to six places, and 0 to 4 stay null until something asks for
    // them.
    ASSERT_TRUE(subMissions.setResults(5, {7, 8}));
    ASSERT_EQ(subMissions.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(subMissions.entry(i), nullptr) << i;
    std::vector<int32_t> out;
    EXPECT_TRUE(subMissions.getResults(5, out));
    EXPECT_EQ(out, (std::vector<int32_t>{7, 8}));
    out.clear();
    // The entry exists but holds results only, so asking for its parameters still answers false.
    EXPECT_FALSE(subMissions.getParameters(5, out));
    EXPECT_TRUE(out.empty());
}

TEST(SubMissionsTest, NumbersOutsideSixteenBitsAreRefused)
{
    CSubMissions subMissions;
    EXPECT_EQ(subMissions.getAt(70000), nullptr);
    EXPECT_EQ(subMissions.getAt(-1), nullptr);
    EXPECT_FALSE(subMissions.setParameters(70000, {1}));
    EXPECT_EQ(subMissions.size(), 0u);
    // 65535 is the highest number taken, and reaching it grows the list to 65536 places.
    EXPECT_NE(subMissions.getAt(65535), nullptr);
    EXPECT_EQ(subMissions.size(), 65536u);
}

TEST(SubMissionsTest, ANeverSetNumberGivesFalseAndAnEmptyArray)
{
    CSubMissions subMissions;
    std::vector<int32_t> out;
    EXPECT_FALSE(subMissions.getResults(2, out));
    EXPECT_TRUE(out.empty());
    // The failed getResults above created this entry, because entry() alone answers null for an
    // unused place.
    EXPECT_NE(subMissions.entry(2), nullptr);
    subMissions.setParameters(2, {1, 2, 3});
    // A second set replaces the array and does not append to it.
    subMissions.setParameters(2, {4});
    EXPECT_TRUE(subMissions.getParameters(2, out));
    EXPECT_EQ(out, (std::vector<int32_t>{4}));
    subMissions.setCurrent(2);
    EXPECT_EQ(subMissions.current(), 2);
    subMissions.clear();
    EXPECT_EQ(subMissions.size(), 0u);
}

}  // namespace
