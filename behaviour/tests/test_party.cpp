// Tests of the party records' fog-of-war maps.
#include "behaviour/party/party.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

class PartyFowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The party records are global. With every party disabled first, the call after the loop
        // finds no active party to make a map for.
        for (int32_t p = 0; p < kPartyRecordCount; ++p)
            enableParty(p, false);
        createFowMaps(0, 0);
    }
};

TEST_F(PartyFowTest, EnablingGivesPlayerPartiesAFreshMapAndPartyZeroNone)
{
    createFowMaps(2048, 1024);
    enableParty(0, true);
    enableParty(3, true);
    EXPECT_EQ(partyFowMap(0), nullptr);
    ASSERT_NE(partyFowMap(3), nullptr);
    // One cell per 128 units plus two: 2048 / 128 + 2 = 18, and 1024 / 128 + 2 = 10.
    EXPECT_EQ(partyFowMap(3)->getWidth(), 18);
    EXPECT_EQ(partyFowMap(3)->getHeight(), 10);
    // The marked cell tells the maps apart: a fresh one reads 255 there.
    partyFowMap(3)->set(1, 1, 0);
    enableParty(3, true);  // the old map goes
    EXPECT_EQ(partyFowMap(3)->get(1, 1), 255u);
    enableParty(3, false);
    EXPECT_EQ(partyFowMap(3), nullptr);
    EXPECT_FALSE(g_parties[3].bActive);
    EXPECT_EQ(partyFowMap(9), nullptr);
}

TEST_F(PartyFowTest, CreatingTheLevelsMapsCoversTheActivePartiesOnly)
{
    // Setting the flag directly, without enableParty, leaves the making of the maps to
    // createFowMaps.
    g_parties[2].bActive = 1;
    g_parties[5].bActive = 1;
    createFowMaps(1024, 1024);
    EXPECT_NE(partyFowMap(2), nullptr);
    EXPECT_NE(partyFowMap(5), nullptr);
    EXPECT_EQ(partyFowMap(4), nullptr);
}

}  // namespace
