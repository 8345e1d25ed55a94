// Tests of the party relations matrix and its hostility questions.
#include "objects/world/partyrelations.h"

#include "behaviour/party/party.h"
#include "zqgen_lib/io/datastream.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

// Checks how parties regard each other, how that matrix is saved, and the list of free units a
// party holds. Parties 0 to 8 are valid; writes outside are ignored and reads outside give
// neutral. The hostility questions read the global matrix, so it is reset before and after use.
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
    // Both directions hold 32, yet only party 2 counts as hostile: the answer depends on the
    // asking party, not on the value alone.
    EXPECT_TRUE(isPartyHostile(2, 5));
    EXPECT_FALSE(isPartyHostile(5, 2));
    EXPECT_TRUE(isPartyHostileEitherWay(5, 2));
    g_partyRelations.set(0, 4, 0);
    EXPECT_FALSE(isPartyHostile(0, 4));
    g_partyRelations.reset();
}

TEST(PartyRelations, SetRelationChangesBothWaysAndTheSavedFormRoundTrips)
{
    CPartyRelations relations;
    relations.setRelation(CPartyRelations::kHostile, 2, 7);
    EXPECT_EQ(relations.get(2, 7), CPartyRelations::kHostile);
    EXPECT_EQ(relations.get(7, 2), CPartyRelations::kHostile);
    relations.setRelation(CPartyRelations::kHostile, 2, 9);  // outside: ignored
    EXPECT_EQ(relations.get(9, 2), CPartyRelations::kNeutral);

    _datastream stream(128);
    relations.write(stream);
    // A two-byte count, then one byte for each of the 9 * 9 pairs.
    EXPECT_EQ(stream.getSize(), 2 + 81);
    stream.rewind();
    CPartyRelations loaded;
    ASSERT_TRUE(loaded.read(stream));
    EXPECT_EQ(loaded.get(7, 2), CPartyRelations::kHostile);
    EXPECT_EQ(loaded.get(4, 4), CPartyRelations::kSelf);

    _datastream shortStream(8);
    // The count is right but no matrix follows, so reading must fail.
    shortStream.writeShort(9);
    shortStream.rewind();
    EXPECT_FALSE(loaded.read(shortStream));
}

TEST(PartyRelations, FreeUnitsCountAndLeaveInOrder)
{
    g_parties[4].unitsForFree.clear();
    for (int16_t type : {5, 9, 5})
        addPartyFreeUnit(4, type);
    addPartyFreeUnit(12, 5);  // no such party
    EXPECT_EQ(countPartyFreeUnits(4, 5), 2);
    EXPECT_TRUE(removePartyFreeUnit(4, 5));
    // Only the first 5 goes; the rest keep their order.
    EXPECT_EQ(g_parties[4].unitsForFree, (std::vector<int16_t>{9, 5}));
    EXPECT_FALSE(removePartyFreeUnit(4, 7));
    EXPECT_EQ(countPartyFreeUnits(12, 5), 0);
    g_parties[4].unitsForFree.clear();
}

}  // namespace
