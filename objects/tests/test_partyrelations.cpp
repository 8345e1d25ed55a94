// Tests of the party relations matrix and its hostility questions.
#include "objects/partyrelations.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

TEST(PartyRelations, ResetAndHostility)
{
    CPartyRelations relations;
    EXPECT_EQ(relations.get(3, 3), CPartyRelations::kSelf);
    EXPECT_EQ(relations.get(3, 4), CPartyRelations::kNeutral);
    relations.set(9, 1, 0);  // outside: ignored
    EXPECT_EQ(relations.get(9, 1), CPartyRelations::kNeutral);

    g_partyRelations.reset();
    g_partyRelations.set(2, 5, 32);
    g_partyRelations.set(5, 2, 32);
    EXPECT_TRUE(isPartyHostile(2, 5));
    EXPECT_FALSE(isPartyHostile(5, 2));
    EXPECT_TRUE(isPartyHostileEitherWay(5, 2));
    g_partyRelations.set(0, 4, 0);
    EXPECT_FALSE(isPartyHostile(0, 4));
    g_partyRelations.reset();
}

}  // namespace
