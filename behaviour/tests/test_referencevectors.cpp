// Tests of the reference vectors on a host and a client: mirrored adds and collapses, holders
// letting their objects out by request, by group and by key, and the holder set.
#include "behaviour/state/referencevectors.h"

#include "behaviour/buildings/hubrelease.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/tests/killtestworlds.h"
#include "objects/world/objectvector.h"
#include "zqgen_lib/tests/raisecapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace zq;
using namespace zq::test;

namespace {

// Fixture with a host world and a client world. A test changes a vector on the host, counts the
// messages this sent, calls deliver() and then compares both sides. Entries are compared as host
// object numbers, the one numbering the two sides share.
class ReferenceVectors : public KillWorlds {
public:
    // The client's copies of the entries of the client's copy's vector, as host numbers.
    std::vector<int16_t> clientEntries(const _OBJECT* hostHolder, int32_t vector)
    {
        // Finds the client's copy of the holder by its host number, then reads the vector inside
        // onClient. The entries carry the client's own object numbers, so each is mapped back
        // through sHostObjNr; an entry without an object becomes -1 and fails the comparison.
        const _OBJECT* copy = clientOf(hostHolder->sHostObjNr);
        return onClient([&] {
            std::vector<int16_t> out;
            for (int32_t i = 0, n = do_obj_getColCount(copy, vector); i < n; ++i) {
                const _OBJECT* entry = clientWorld.mainObject(do_col_get(copy, vector, i).sObjNr);
                out.push_back(entry ? entry->sHostObjNr : int16_t(-1));
            }
            return out;
        });
    }
    // Reads the stored numbers without resolving them, so a reference to an object that is gone
    // still appears until something removes it from the vector.
    static std::vector<int16_t> hostEntries(const _OBJECT* holder, int32_t vector)
    {
        std::vector<int16_t> out;
        for (int32_t i = 0, n = do_obj_getColCount(holder, vector); i < n; ++i)
            out.push_back(do_col_get(holder, vector, i).sObjNr);
        return out;
    }
    // A holder with n troopers in vector 0.
    _OBJECT* loadedHolder(int16_t type, int32_t n, std::vector<_OBJECT*>* held = nullptr)
    {
        // The delivery at the end matters: it brings the client up to date and empties the host's
        // record of sent messages, so a test counts just what it causes itself. Pass held to get
        // the troopers in loading order.
        _OBJECT* holder = shared(type);
        std::vector<_OBJECT*> troopers;
        for (int32_t i = 0; i < n; ++i)
            troopers.push_back(shared(kKillTrooper));
        load(holder, troopers);
        deliver();
        if (held)
            *held = troopers;
        return holder;
    }
};

TEST_F(ReferenceVectors, AnObjectAddedTwiceIsSentOnce)
{
    _OBJECT* holder = shared(kKillHolder);
    _OBJECT* unit = shared(kKillTrooper);
    // A vector that nothing was added to does not exist yet, and asking for it gives null, as
    // vector 3 shows again further down.
    EXPECT_EQ(do_obj_getCol(holder, 0), nullptr);
    // The last argument asks for mirroring. Of these three adds the first sends a message, the
    // second finds the unit already in the vector, and the third changes vector 1 on the host
    // alone.
    do_col_add(holder, 0, unit, true);
    do_col_add(holder, 0, unit, true);
    do_col_add(holder, 1, unit, false);
    EXPECT_EQ(hostSent(NETMSG_COL_ADD), 1);
    // The unit's number is expected in one byte followed by 0, so this comparison holds for object
    // numbers below 256.
    EXPECT_EQ(hostMessages().back(), (std::vector<uint8_t>{NETMSG_COL_ADD, 0, 0, uint8_t(unit->sObjNr), 0}));
    EXPECT_TRUE(do_col_contains(holder, 0, unit));
    EXPECT_TRUE(do_col_contains(holder, 1, unit));
    EXPECT_FALSE(do_col_contains(holder, 2, unit));
    EXPECT_EQ(do_obj_getColCount(holder, 0), 1);
    EXPECT_EQ(do_obj_getCol(holder, 3), nullptr);
    deliver();
    EXPECT_EQ(clientEntries(holder, 0), std::vector<int16_t>{unit->sHostObjNr});
    EXPECT_TRUE(clientEntries(holder, 1).empty()) << "not mirrored";

    // A removal of a non-member sends nothing; of a member, one message.
    do_col_remove(holder, 2, unit, true);
    // The first of these two calls takes the unit out and sends the one message; the second finds
    // it gone already and is as silent as the removal from vector 2.
    do_col_remove(holder, 0, unit, true);
    do_col_remove(holder, 0, unit, true);
    EXPECT_EQ(hostSent(NETMSG_COL_REMOVE), 1);
    deliver();
    EXPECT_TRUE(clientEntries(holder, 0).empty());
}

TEST_F(ReferenceVectors, ACollapseKeepsTheResolvableReferencesOnBothSides)
{
    std::vector<_OBJECT*> held;
    _OBJECT* holder = loadedHolder(kKillHolder, 3, &held);
    // Killing the middle trooper leaves a reference that no longer resolves. The collapse closes
    // the gap and keeps the order, so entries 0 and 2 become neighbours.
    do_obj_kill(held[1], 1);
    do_col_collapse(holder, 0, true);
    EXPECT_EQ(hostSent(NETMSG_COL_COLLAPSE), 1);
    const std::vector<int16_t> kept = {held[0]->sObjNr, held[2]->sObjNr};
    EXPECT_EQ(hostEntries(holder, 0), kept);
    deliver();
    EXPECT_EQ(clientEntries(holder, 0), kept);

    // With false the host's vector changes without a message. The clear empties it, which is why
    // the removal at position 0 below finds nothing.
    do_col_collapse(holder, 0, false);
    do_col_clear(holder, 0, false);
    EXPECT_TRUE(hostOpcodes().empty());
    do_col_removeAt(holder, 0, 0);  // nothing left at 0: nothing sent
    EXPECT_TRUE(hostOpcodes().empty());
}

TEST_F(ReferenceVectors, RemovingByPositionAndClearingAreMirrored)
{
    std::vector<_OBJECT*> held;
    _OBJECT* holder = loadedHolder(kKillHolder, 3, &held);
    // Removal by position takes no mirroring argument: it sends its message whenever there is an
    // entry at that position. It also takes the holder out of the removed object's holder set.
    do_col_removeAt(holder, 0, 1);
    EXPECT_EQ(hostMessages().back(), (std::vector<uint8_t>{NETMSG_COL_REMOVEAT, 0, 0, 1}));
    EXPECT_EQ(holderCount(held[1]), 0) << "let out of vector 0";
    EXPECT_EQ(holderCount(held[0]), 1);
    deliver();
    EXPECT_EQ(clientEntries(holder, 0), (std::vector<int16_t>{held[0]->sObjNr, held[2]->sObjNr}));
    // Clearing lets go of the remaining objects too: each loses this holder, so held[0] drops from
    // 1 holder to 0.
    do_col_clear(holder, 0, true);
    EXPECT_EQ(holderCount(held[0]), 0);
    deliver();
    EXPECT_TRUE(clientEntries(holder, 0).empty());
}

TEST_F(ReferenceVectors, SevenHeldInGroupsOfThreeLeaveThreeThreeOneAndNone)
{
    // With groups of three, group g gets what is left after 3 * g, at most 3: 7, 4 and 1 left give
    // 3, 3 and 1, and for group 3 nothing is left.
    const int32_t moved[] = {3, 3, 1, 0};
    for (int32_t group = 0; group < 4; ++group) {
        std::vector<_OBJECT*> held;
        // A fresh holder with seven troopers is used for each group, so the rounds do not build on
        // one another. The group number sets how many leave, not which: group 2 moves a single
        // trooper, and that is held[0], not held[6].
        _OBJECT* holder = loadedHolder(kKillHolder, 7, &held);
        do_col_releaseGroup(holder, group);
        EXPECT_EQ(do_obj_getColCount(holder, 2), moved[group]) << group;
        EXPECT_EQ(do_obj_getColCount(holder, 0), 7 - moved[group]) << group;
        // Each moved object costs two messages, a removal from vector 0 and an add to vector 2.
        EXPECT_EQ(hostSent(NETMSG_COL_REMOVE), moved[group]) << group;
        EXPECT_EQ(hostSent(NETMSG_COL_ADD), moved[group]) << group;
        if (moved[group] > 0) {
            EXPECT_EQ(do_col_get(holder, 2, 0).sObjNr, held[0]->sObjNr) << "the first held leaves first";
        }
        deliver();
        EXPECT_EQ(clientEntries(holder, 2), hostEntries(holder, 2)) << group;
        EXPECT_EQ(clientEntries(holder, 0), hostEntries(holder, 0)) << group;
    }

    // Without a group size nothing moves; a release of all moves what the holder answers.
    std::vector<_OBJECT*> held;
    _OBJECT* plain = loadedHolder(kKillTransporter, 2, &held);
    do_col_releaseGroup(plain, 0);
    do_col_moveByRequest(plain);  // no request handler: it holds 0 by its answer
    EXPECT_EQ(do_obj_getColCount(plain, 2), 0);
    _OBJECT* holder = loadedHolder(kKillHolder, 4, &held);
    // Changing the unique id breaks the reference without killing the object. The other three of
    // the four move; the id is put back at the end of the test.
    held[0]->lUniqueId += 1000;  // a reference that no longer resolves stays
    do_col_moveByRequest(holder);
    EXPECT_EQ(hostEntries(holder, 0), std::vector<int16_t>{held[0]->sObjNr});
    EXPECT_EQ(do_obj_getColCount(holder, 2), 3);
    held[0]->lUniqueId -= 1000;
}

TEST_F(ReferenceVectors, ANonHubReportsItsErrorAndStillReleasesByKey)
{
    // Runs the same release on a hub and on another holder. The results must be equal; the error
    // message is the one difference.
    for (const int16_t type : {kTypeCuHub, kKillHolder}) {
        std::vector<_OBJECT*> held;
        _OBJECT* holder = loadedHolder(type, 3, &held);
        // The first and the third trooper share the key, the second does not and has to stay in
        // vector 0.
        held[0]->sOpsId = 4711;
        held[2]->sOpsId = 4711;
        RaiseCapture raised;
        do_hub_releaseSquadOpsId(holder, 4711);
        if (type == kTypeCuHub) {
            EXPECT_TRUE(RaiseCapture::messages().empty());
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "do_hub_releaseSquadOpsId: sGroup != GROUP_CU_HUB, sObjNr: %d",
                          int(holder->sObjNr));
            EXPECT_EQ(RaiseCapture::messages(), std::vector<std::string>{text});
        }
        EXPECT_EQ(hostEntries(holder, 0), std::vector<int16_t>{held[1]->sObjNr}) << type;
        // The matches arrive in reverse: held[2] first, then held[0]. Code that reads vector 2
        // cannot rely on the loading order here.
        EXPECT_EQ(hostEntries(holder, 2), (std::vector<int16_t>{held[2]->sObjNr, held[0]->sObjNr})) << type;
        deliver();
        EXPECT_EQ(clientEntries(holder, 2), hostEntries(holder, 2)) << type;
    }
}

TEST_F(ReferenceVectors, TheHolderSetCountsLiveHoldersAndIsFreedWithTheObject)
{
    _OBJECT* unit = shared(kKillTrooper);
    _OBJECT* first = shared(kKillTransporter);
    _OBJECT* second = shared(kKillTransporter);
    EXPECT_EQ(holderCount(unit), 0);
    load(first, {unit});
    load(second, {unit});
    // The unit is offered as its own holder and refused, so the count stays at the two
    // transporters instead of becoming 3.
    do_obj_addHolder(unit, unit);  // nothing holds itself
    EXPECT_EQ(holderCount(unit), 2);
    do_obj_kill(second, 1);
    EXPECT_EQ(holderCount(unit), 1) << "the carried unit died with it, but its first holder lives";
    // The handle is copied before the vectors are cleared, so that the pool can still be asked
    // about that set afterwards. A unit without a set counts 0 holders.
    const uint32_t set = unit->hRefSets[0];
    EXPECT_NE(hostWorld.refSets.peek(set), nullptr);
    clearReferenceVectors(unit);
    EXPECT_EQ(hostWorld.refSets.peek(set), nullptr);
    EXPECT_EQ(holderCount(unit), 0);
}

}  // namespace
