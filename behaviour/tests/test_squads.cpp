// Tests of the squad queries, the join check, lanes, start phases, the formation step, speed
// matching and the squad upkeep.
#include "behaviour/squads/squads.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/gpetable.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kLine = 9;      // formation with leader slots: width 3, spacing 40, at most 6
constexpr int16_t kScout = 10;    // like kLine, column 123, at most 4, joins kLine squads
constexpr int16_t kCarrier = 11;  // special (column 102) that boards kTank squads

// Loads a type table whose numbers the expected values below are worked out from, and builds
// squads by appending members to the first one's group. Tests change single fields of the members
// and then call one squad function.
class SquadTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // Each set gives a type, a column and its values. The sums below use column 1 as the
        // maximum energy, 26 as the spacing, 441 as the width of one unit and 445 as the largest
        // squad; column 31 with {1, 3} leads to formation kind 3.
        TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kMedic, 98, {3})
            .set(kMedic, 1, {100})
            .set(kMedic, 102, {1})
            .set(kTank, 98, {3})
            .set(kTank, 1, {900})
            .set(kTank, 29, {4})
            .set(kTank, 441, {50})
            .set(kLine, 98, {3})
            .set(kLine, 1, {0})
            .set(kLine, 26, {40})
            .set(kLine, 29, {1})
            .set(kLine, 31, {1, 3})
            .set(kLine, 441, {30})
            .set(kLine, 445, {6})
            .set(kScout, 98, {3})
            .set(kScout, 1, {200})
            .set(kScout, 26, {40})
            .set(kScout, 31, {1, 3})
            .set(kScout, 123, {1})
            .set(kScout, 125, {kLine})
            .set(kScout, 445, {4})
            .set(kCarrier, 98, {3})
            .set(kCarrier, 1, {100})
            .set(kCarrier, 102, {1})
            .set(kCarrier, 125, {kTank})
            .set(kSettingsRow, 414, {1000})
            .load();
    }

    // A squad of n members of the type led by the first, standing 10 units apart along x.
    std::vector<_OBJECT*> squad(int32_t n, int16_t type = kLine, int16_t x = 300, int16_t y = 400)
    {
        // The result is in order of creation, which need not be the order of the squad's list: a
        // medic appended last sorts to the front, for instance. Use order() where the list's own
        // order matters.
        std::vector<_OBJECT*> members;
        for (int32_t i = 0; i < n; ++i) {
            members.push_back(create(type, 1, int16_t(x + 10 * i), y));
            if (i > 0)
                appendToCmdGroup(members.back(), members.front(), false, false, false);
        }
        return members;
    }
    std::vector<_OBJECT*> order(const _OBJECT* object) { return objectPtrsMembers(squadListOf(object)); }
    // Events fired on the object, in order.
    static std::vector<int32_t> eventsOf(const _OBJECT* object)
    {
        std::vector<int32_t> out;
        // The log is shared by all objects and keeps growing, so tests clear it just before the
        // step they look at.
        for (const auto& [number, event] : firedEvents())
            if (number == object->sObjNr)
                out.push_back(event);
        return out;
    }
};

TEST_F(SquadTest, LanesFillRowsOfTwentyAndSpreadTheLastRow)
{
    std::vector<_OBJECT*> members = squad(45, kSoldier);
    do_squad_assignLanes(members[0]);
    // Puts the members into the order in which lanes are dealt: by random word, then by host
    // number. The host number is compared unsigned, so a negative one sorts behind the positive
    // ones.
    std::stable_sort(members.begin(), members.end(), [](const _OBJECT* a, const _OBJECT* b) {
        return a->wRandom != b->wRandom ? a->wRandom < b->wRandom : uint16_t(a->sHostObjNr) < uint16_t(b->sHostObjNr);
    });
    for (int32_t i = 0; i < 45; ++i) {
        // 45 members make two full rows of 20 and a last row of 5, spread at 20 / 5 = 4 lanes
        // apart. Member 27 gets lane 7, member 42 gets (42 - 40) * 4 = 8.
        const int32_t want = i < 40 ? i % 20 : (i - 40) * 4;
        EXPECT_EQ(do_obj_getLane(*members[size_t(i)]), want) << "member " << i;
    }
}

TEST_F(SquadTest, StartPhasesSpreadOverHalfASecond)
{
    const std::vector<_OBJECT*> members = squad(3);
    // Asked through the second member, yet the phases follow the squad's list from its first
    // entry.
    do_squad_spreadTimes(members[1]);
    const std::vector<_OBJECT*> listed = order(members[0]);
    EXPECT_EQ(listed[0]->lAvoidPhase, 0);
    // Place times 500 ms over the squad's size, rounded down: 500 / 3 = 166 and 1000 / 3 = 333.
    EXPECT_EQ(listed[1]->lAvoidPhase, 166);
    EXPECT_EQ(listed[2]->lAvoidPhase, 333);
}

TEST_F(SquadTest, CentreOfALoneUnitIsItsPointLiftedByItsHeight)
{
    _OBJECT* unit = create(kSoldier, 1, 100, 200);
    // With the anchor at 0 the two fSub fields alone give the unit's point, so the expected values
    // need no offset.
    unit->sAnchorX = unit->sAnchorY = 0;
    unit->fSubX = 100.0f;
    unit->fSubY = 200.0f;
    EXPECT_EQ(do_squad_getCenter(unit, true), (SquadPoint{100, 200}));
    unit->fHeight = 23.52f;
    // The lift takes 21 off y, less than the height of 23.52 itself, so this value pins the
    // conversion from height to map units as well as the direction.
    EXPECT_EQ(do_squad_getCenter(unit, true), (SquadPoint{100, 179}));
    // A special member asked without counting specials answers its own unlifted point.
    _OBJECT* medic = create(kMedic, 1, 100, 200);
    medic->sAnchorX = medic->sAnchorY = 0;
    medic->fSubX = 100.0f;
    medic->fSubY = 200.0f;
    medic->fHeight = 23.52f;
    EXPECT_EQ(do_squad_getCenter(medic, false), (SquadPoint{100, 200}));
}

TEST_F(SquadTest, SizesMainTypeAndSumsSkipTheSpecialMember)
{
    std::vector<_OBJECT*> members = squad(3, kSoldier);
    _OBJECT* medic = create(kMedic);
    // Appended last but sorted first in the list, so a main type read from the first entry would
    // wrongly be the medic's.
    appendToCmdGroup(medic, members[0], false, false, false);
    members[1]->sEnergy = 150;
    EXPECT_EQ(do_squad_getSize(members[0]), 4);
    EXPECT_EQ(do_squad_getSizeWithoutSpecial(members[0]), 3);
    EXPECT_TRUE(do_obj_isCol102OrFlag(members[2]));
    EXPECT_EQ(do_squad_getMainType(medic), kSoldier);  // the medic sorts first
    // Specials count in both energy sums: 3 * 300 + 100 = 1000 here, and 850 on the next line,
    // where one soldier is down to 150.
    EXPECT_EQ(do_squad_getMaxEnergy(members[0]), 1000);
    EXPECT_EQ(do_squad_getEnergy(members[0]), 300 + 150 + 300 + 100);
    // One soldier lacks 150 of its 300, a share of 0.5. The result is neither the mean over four
    // members, 0.125, nor the missing part of the squad's total, 150 / 1000 = 0.15.
    EXPECT_FLOAT_EQ(do_squad_getDesolation(members[0]), 0.5f);
    EXPECT_EQ(do_squad_getSizeWithoutSpecial(create(kMedic)), 0);
    EXPECT_EQ(do_squad_getSizeWithoutSpecial(create(kSoldier)), 1);
    // A special on its own leaves no other type to report, so its own type is the answer, although
    // its size without specials is 0.
    EXPECT_EQ(do_squad_getMainType(create(kMedic)), kMedic);
}

TEST_F(SquadTest, DesolationLeavesOutTypesWithoutMaximumEnergy)
{
    const std::vector<_OBJECT*> members = squad(2, kLine);  // column 1 is 0
    // With a maximum of 0 a member's share would be 0 / 0, which is not a number and would fail
    // this comparison; such members have to be left out before dividing.
    EXPECT_FLOAT_EQ(do_squad_getDesolation(members[0]), 0.0f);
}

TEST_F(SquadTest, FormationExtentsAndRowLengthGuardAKindOfZero)
{
    const std::vector<_OBJECT*> members = squad(7);
    // The kind comes from the type's column 31 and all sums below rest on it, so the test stops
    // here if it differs.
    ASSERT_EQ(objExtOf(members[0])->sFormationKind, 3);
    // Three abreast leave two gaps of 40, plus one unit's width of 30: 110.
    EXPECT_EQ(do_squad_getWidth(members[0]), 40 * 2 + 30);
    EXPECT_EQ(do_squad_getDepth(members[0]), (7 / 3) * 40 + 30);   // 7 mod 3 != 0
    EXPECT_EQ(do_squad_getRowLength(members[0]), 40 * 2);          // 7 / 3
    // Two more members make nine and fill the third row. The depth stays 110, because a remainder
    // of 0 means one row less behind the first; without that step it would be 3 * 40 + 30 = 150.
    appendToCmdGroup(create(kLine), members[0], false, false, false);
    appendToCmdGroup(create(kLine), members[0], false, false, false);
    EXPECT_EQ(do_squad_getDepth(members[0]), 30 + 40 * 2);         // 9 / 3 - 1 rows behind
    EXPECT_EQ(do_squad_getRowLength(members[0]), 40 * 2);
    // The kind is a divisor in the depth and the row length, and an integer division by 0 would
    // end the program. With 0 the extents shrink to the single unit's 30 and the row length to 0.
    getObjExt(members[0])->sFormationKind = 0;
    EXPECT_EQ(do_squad_getRowLength(members[0]), 0);
    EXPECT_EQ(do_squad_getDepth(members[0]), 30);
    EXPECT_EQ(do_squad_getWidth(members[0]), 30);
    // A type without a formation answers its own column 441.
    EXPECT_EQ(do_squad_getWidth(create(kTank)), 50);
}

TEST_F(SquadTest, JoinCheckAnswers)
{
    struct Case {
        const char* name;
        int16_t ownType;
        int32_t ownSize;
        int16_t otherType;
        int32_t otherSize;
        int16_t answer;
        int32_t count;
    };
    // The answers: -2 when the other squad is already at its largest size, -1 when the two do not
    // join, 0 when all fit, 1 when only a part does, 2 for a special that boards. For kLine, 2 + 3
    // = 5 stays within 6, while 4 + 3 = 7 does not.
    const Case cases[] = {
        {"largest equals the other's size", kLine, 2, kLine, 6, -2, 0},
        {"types that do not join", kLine, 2, kTank, 2, -1, 0},
        {"the whole other squad fits", kLine, 2, kLine, 3, 0, 3},
        {"part of the other squad fits", kLine, 4, kScout, 3, 1, 3},
        {"the special boards", kCarrier, 1, kTank, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<_OBJECT*> own = squad(c.ownSize, c.ownType, 300, 400);
        const std::vector<_OBJECT*> other = squad(c.otherSize, c.otherType, 900, 400);
        // Starts at a value no case expects, so a count the check forgot to write shows up, also
        // in the cases that expect 0.
        int32_t count = -99;
        int32_t specials = -99;
        EXPECT_EQ(do_squad_checkJoin(own[0], other[0], count, specials), c.answer);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(SquadTest, JoinCheckRefusesDifferentStances)
{
    const std::vector<_OBJECT*> own = squad(2);
    const std::vector<_OBJECT*> other = squad(2);
    // Types and sizes would allow the join, 2 + 2 being within 6, so the differing mode is the
    // only ground for the -1.
    other[0]->sOperatingMode = 1;
    int32_t count = 0;
    int32_t specials = 0;
    EXPECT_EQ(do_squad_checkJoin(own[0], other[0], count, specials), -1);
}

// The squad of the formation step tests: three members in one row, heading 90 (no turn), the
// rest position at the middle member.
class FormationStepTest : public SquadTest {
protected:
    void SetUp() override
    {
        SquadTest::SetUp();
        // The members stand at x 300, 310 and 320, so the rest position set below falls on the
        // middle one. The record belongs to the squad, which is why it is filled only after the
        // squad exists.
        members = squad(3);
        _OBJEXT* ext = getObjExt(members[0]);
        ext->sAngle = 90;
        objExtSetLastPos(ext, 310, 400);
    }
    std::vector<_OBJECT*> members;
};

TEST_F(FormationStepTest, MembersTakeTheSlotsOfTheirPlacesInTheRow)
{
    ASSERT_NE(do_squad_formationStep(members[0]), nullptr);
    // Neighbouring places lie 2 slot units apart around the middle, so three members in one row
    // get -2, 0 and 2, all with y 0.
    EXPECT_EQ(members[0]->sFormationX, -2);
    EXPECT_EQ(members[1]->sFormationX, 0);
    EXPECT_EQ(members[2]->sFormationX, 2);
    for (const _OBJECT* m : members) {
        EXPECT_EQ(m->sFormationY, 0);
        EXPECT_EQ(m->sSquadSlotValue, 48);
    }
    EXPECT_TRUE(objExtOf(members[0])->lFlags & kObjExtFormationAssigned);
    // The members already stand from left to right in list order, so placing them leaves the list
    // as it was.
    EXPECT_EQ(order(members[0]), (std::vector<_OBJECT*>{members[0], members[1], members[2]}));
}

TEST_F(FormationStepTest, LeavingAndTakingTheLeaderSlotFireTheirEvents)
{
    // Slot (0, 0) is the leader slot. The step moves the first member from 0 to -2, the second
    // from 2 to 0 and the third from -2 to 2; only the first two leave or enter the leader slot,
    // and the third gets no event although it moves too.
    members[0]->sFormationX = 0;  // the leader stands where slot -2 falls
    members[0]->sFormationY = 0;
    members[1]->sFormationX = 2;
    members[2]->sFormationX = -2;
    firedEvents().clear();
    do_squad_formationStep(members[0]);
    EXPECT_EQ(eventsOf(members[0]), std::vector<int32_t>{kEventLeftLeaderSlot});
    EXPECT_EQ(eventsOf(members[1]), std::vector<int32_t>{kEventTookLeaderSlot});
    EXPECT_TRUE(eventsOf(members[2]).empty());
}

TEST_F(SquadTest, FormationStepPlacesAtMost500Members)
{
    std::vector<_OBJECT*> members = squad(501, kSoldier);
    // Marks every member with a pair of slot values that shows afterwards who was not placed: of
    // 501 members exactly one must still carry it.
    for (_OBJECT* m : members)
        m->sFormationX = m->sFormationY = 77;
    CapturedLog::clear();
    setLogOutputHook(CapturedLog::hook);
    do_squad_formationStep(members[0]);
    // Taken off before the checks, so the hook does not stay in place for later tests whatever the
    // outcome.
    setLogOutputHook(nullptr);
    EXPECT_NE(CapturedLog::joined().find("formation step: 501 members, 500 placed\n"), std::string::npos);
    int32_t kept = 0;
    for (const _OBJECT* m : members)
        kept += m->sFormationX == 77 && m->sFormationY == 77 ? 1 : 0;
    EXPECT_EQ(kept, 1);
}

// Sets up a leader and one member with chosen path lengths, runs the matching once and reads the
// member's speed factor in percent, or -1 if it was given none.
class SpeedMatchTest : public SquadTest {
protected:
    // The leader has 1000 units of path left; the member m units.
    int32_t factorFor(int16_t type, float remain, float wanted)
    {
        // Both start as kLine so that they form one squad; another type is written into the member
        // afterwards, without going through a join.
        std::vector<_OBJECT*> members = squad(2, kLine);
        if (type != kLine)
            members[1]->sGroup = type;
        members[0]->sFormationX = 0;  // the leader stands in the leader slot
        members[0]->sFormationY = 0;
        // A path of one point straight ahead along x, so its length is simply the difference in x.
        setObjectPath(*members[0], {{objectMapX(*members[0]) + 1000.0f, objectMapY(*members[0])}});
        setObjectPath(*members[1], {{objectMapX(*members[1]) + remain, objectMapY(*members[1])}});
        members[1]->fWantedSpeed = wanted;
        members[1]->fSpeed = 5.0f;
        do_squad_matchSpeeds(members[0]);
        return gpeHasKey(members[1], 8) ? gpeGetValue(members[1], 8) : -1;
    }
};

TEST_F(SpeedMatchTest, MembersBehindSpeedUpAndMembersAheadWait)
{
    // The member has 600 more to go than the leader and gets 150; kScout, which has column 123,
    // gets 130 for the same gap. A gap of only 3 gives 110, and being 600 ahead gives 80. Each
    // call builds a new squad, so no factor carries over.
    EXPECT_EQ(factorFor(kLine, 1600.0f, 5.0f), 150);
    EXPECT_EQ(factorFor(kScout, 1600.0f, 5.0f), 130);
    EXPECT_EQ(factorFor(kLine, 1003.0f, 5.0f), 110);
    EXPECT_EQ(factorFor(kLine, 400.0f, 5.0f), 80);
    EXPECT_EQ(factorFor(kLine, 1600.0f, 0.0f), -1);  // no wanted speed: left alone
}

TEST_F(SquadTest, UpkeepReformsWhenAsked)
{
    std::vector<_OBJECT*> members = squad(3);
    getObjExt(members[0])->lFlags |= kObjExtRecomputeRequested;
    // The request sits in the squad's record and is served once, by the upkeep of the first
    // member. Calls for the others have to leave it standing.
    do_squad_upkeep(members[1]);  // not the first member: nothing
    EXPECT_TRUE(objExtOf(members[0])->lFlags & kObjExtRecomputeRequested);
    do_squad_upkeep(members[0]);
    const _OBJEXT* ext = objExtOf(members[0]);
    EXPECT_FALSE(ext->lFlags & kObjExtRecomputeRequested);
    EXPECT_TRUE(ext->lFlags & kObjExtFormationAssigned);
    // 48 is the value the formation step gives a row of three, so it shows that the step ran for
    // all members and that the flag was not merely cleared.
    for (const _OBJECT* m : members)
        EXPECT_EQ(m->sSquadSlotValue, 48);
}

TEST_F(SquadTest, IdleAndFightingQueries)
{
    std::vector<_OBJECT*> members = squad(2, kSoldier);
    EXPECT_FALSE(do_squad_anyFollowsPath(members[0]));
    // One member on a path is enough for the squad to count as moving, and it rules out idle as
    // well.
    members[1]->sPathIndex = 1;
    EXPECT_TRUE(do_squad_anyFollowsPath(members[0]));
    EXPECT_FALSE(do_squad_isIdle(members[0]));
    EXPECT_FLOAT_EQ(do_squad_getFightingFactor(members[0]), 0.0f);
    EXPECT_EQ(do_squad_countFlagged(members[0]), 0);
    members[1]->lObjAttribs3 |= 1u << 3;
    EXPECT_EQ(do_squad_countFlagged(members[0]), 0);  // the object's own bit 31 is clear
    // The asked object's bit 31 opens the count, and bit 3 decides who is counted. The first
    // member has only bit 31, so the result is 1 and not 2.
    members[0]->lObjAttribs3 |= 1u << 31;
    EXPECT_EQ(do_squad_countFlagged(members[0]), 1);
}

}  // namespace
