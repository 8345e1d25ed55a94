// Tests of the extension record: creation for a group, refreshing, detachment, the squad and list
// queries, energy thirds, the record's heading, last position, preferred target and last member,
// and the group's GPE table.
#include "grouptestworld.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/world/sectors.h"
#include "objects/drawing/squadslotlabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// Builds small groups of objects and checks the record they share, from its creation to its
// release. makeSquad only joins objects to one member list; the record comes later, from the first
// getObjExt or gpeAdd, and every member then reaches it through hObjExt. That order matters,
// because the member count and time are taken from the members joined by then. The squad queries,
// slot label, energy thirds and weapon range also answer for an object that has no record.
class ObjExtTest : public GroupWorldTest {
protected:
    // A group of the objects sharing one member list (no extension record yet).
    void makeSquad(const std::vector<_OBJECT*>& members)
    {
        _OBJECTPTRS* list = createObjectPtrs(true, kObjectPtrsLeaveOnKill);
        // Every member stores the same list handle, and the order of the list becomes the index
        // that getSquadMember and the slot label use.
        for (_OBJECT* member : members) {
            addToObjectPtrs(member, list);
            member->hSquad = objectPtrsHandle(list);
        }
    }
    // Takes map coordinates, the same ones passed to objExtSetLastPos, not cell indices. The cast
    // is unchecked and relies on this grid holding COpsIdSector cells.
    const COpsIdSector* lastPosCell(int32_t x, int32_t y)
    {
        return static_cast<const COpsIdSector*>(world().osectorsLastPos.getSectorAt(x, y));
    }
};

TEST_F(ObjExtTest, CreationSharesOneRecordAndLaterCallsOnlyRefreshTheLastMember)
{
    _OBJECT* a = create();
    _OBJECT* b = create();
    _OBJECT* c = create();
    // The ticks differ so that the record's time shows its source: of 700, 900 and -1 the largest,
    // 900, is expected.
    a->lLastDamageTick = 700;
    b->lLastDamageTick = 900;
    c->lLastDamageTick = -1;
    makeSquad({a, b, c});
    _OBJEXT* ext = getObjExt(a);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(objExtOf(b), ext);
    EXPECT_EQ(objExtOf(c), ext);
    EXPECT_EQ(ext->sMemberCount, 3);
    // The last member starts as the end of the list, c, although the record was asked for through
    // a.
    EXPECT_EQ(getRefObject(ext->lastMember), c);
    EXPECT_EQ(ext->lTime, 900);
    EXPECT_EQ(ext->sq_iPriority, 100);
    EXPECT_EQ(ext->sq_iPurpose, 0);
    EXPECT_EQ(ext->lWord112, -1);
    EXPECT_EQ(ext->lWord124, -1);
    EXPECT_EQ(ext->lWord152, -1);
    EXPECT_EQ(ext->sFormationKind, 2);
    EXPECT_EQ(ext->lLastPosX, int32_t(objectMapX(*a)));

    EXPECT_EQ(getObjExt(b), ext);  // the stored last member still resolves: unchanged
    EXPECT_EQ(getRefObject(ext->lastMember), c);
    EXPECT_EQ(ext->sMemberCount, 3);
    // A reference resolves only while the stored unique id matches the slot's object. Raising the
    // id makes the reference to c stale, so the next getObjExt puts its caller, b, in its place.
    c->lUniqueId += 1000;  // its slot now holds another object
    EXPECT_EQ(getObjExt(b), ext);
    EXPECT_EQ(getRefObject(ext->lastMember), b);
}

TEST_F(ObjExtTest, ALoneObjectWithoutCreationTimeTakesTheGameTime)
{
    _OBJECT* a = create();
    // -1 stands for no tick. With no other member to supply one, the record falls back to the game
    // clock, which is 5000 here.
    a->lLastDamageTick = -1;
    _OBJEXT* ext = getObjExt(a);
    EXPECT_EQ(ext->lTime, 5000);
    EXPECT_EQ(ext->sMemberCount, 1);
}

TEST_F(ObjExtTest, DetachingFreesTheRecordAndHidesCellsThatStillNameIt)
{
    _OBJECT* a = create();
    _OBJECT* b = create();
    makeSquad({a, b});
    _OBJEXT* ext = getObjExt(a);
    // Kept aside because freeObjExt zeroes the handle in the members, and the pool is asked for
    // this handle afterwards.
    const uint32_t handle = a->hObjExt;
    objExtSetLastPos(ext, 1000, 1000);
    EXPECT_EQ(lastPosCell(1000, 1000)->getCount(), 1);

    // A cell outside the world's grids, so freeing the record cannot clear its entry. It has to
    // judge by the handle it copied.
    COpsIdSector cell(0, 0);
    cell.add(a);  // a cell filed while the record lived
    EXPECT_TRUE(cell.isShown());
    ext->sMemberCount = kObjExtDetached;
    EXPECT_FALSE(cell.isShown());
    ext->sMemberCount = 2;

    // Freed through b although it was obtained through a: one call releases the record for the
    // whole group and takes its entry out of the last-position grid.
    freeObjExt(b);
    EXPECT_EQ(a->hObjExt, 0u);
    EXPECT_EQ(b->hObjExt, 0u);
    EXPECT_EQ(world().objExts.peek(handle), nullptr);
    EXPECT_EQ(lastPosCell(1000, 1000)->getCount(), 0);
    EXPECT_FALSE(cell.isShown());  // a stale handle reads as detached
    // The members' own opsid cell entries now carry no record.
    const auto* own = static_cast<const COpsIdSector*>(world().osectors.getSectorAt(300, 400));
    for (const _OPSIDENTRY& entry : own->entries())
        EXPECT_EQ(entry.hObjExt, 0u);
}

TEST_F(ObjExtTest, SquadQueriesTreatAnObjectWithoutGroupAsItsOwnSquad)
{
    _OBJECT* a = create();
    // Without a list the object counts as a squad of one: index 0 is the object itself and index 1
    // is past the end.
    EXPECT_EQ(squadBlockGetSize(a), 1);
    EXPECT_EQ(getSquadMember(a, 0), a);
    EXPECT_EQ(getSquadMember(a, 1), nullptr);

    _OBJECT* b = create();
    _OBJECT* medic = create(kMedic);
    makeSquad({b, medic});
    EXPECT_EQ(squadBlockGetSize(b), 2);
    EXPECT_EQ(getSquadMember(b, 1), medic);
    EXPECT_EQ(getSquadMember(b, 2), nullptr);
    // The medic qualifies by itself, so the answer needs no record. For b the search moves on to
    // other members only if the shared record's flag allows it.
    EXPECT_EQ(findSquadMemberWithCol102(medic), medic);
    EXPECT_EQ(findSquadMemberWithCol102(b), nullptr);  // flag bit 0 not set
    getObjExt(b)->lFlags |= kObjExtHasCol102Member;
    EXPECT_EQ(findSquadMemberWithCol102(b), medic);
    // Both members get b's limit: the value belongs to the squad, not to the object asked.
    EXPECT_EQ(getSquadSinkLimit(medic), b->sSinkLimit);
    EXPECT_EQ(getSquadSinkLimit(b), b->sSinkLimit);
    EXPECT_EQ(squadListFirstWithoutCol102(squadListOf(medic)), b);
    b->lObjAttribs3 |= kAttr3Inactive;
    EXPECT_EQ(squadListFirstActive(squadListOf(b)), medic);
}

TEST_F(ObjExtTest, TheSquadSlotLabelNamesTheMemberIndexAndSlotValueAtTheScreenPoint)
{
    _OBJECT* alone = create(kSoldier, 1, 300, 400);
    alone->sSquadSlotValue = 7;
    // The last two arguments are the screen origin and are subtracted from the object's map point.
    const SquadSlotLabel own = squadSlotLabel(*alone, 100, 50);
    EXPECT_EQ(own.text, "0;(ff:7)");
    EXPECT_EQ(own.x, alone->sMapPointX - 100);
    EXPECT_EQ(own.y, alone->sMapPointY - 50);

    _OBJECT* a = create();
    _OBJECT* b = create();
    _OBJECT* c = create();
    makeSquad({a, b, c});
    c->sSquadSlotValue = -1;
    std::string drawn;
    // The text reaches the caller through the callback. c is third in the list, hence index 2, and
    // a negative slot value is printed with its sign.
    EXPECT_EQ(squadSlotDebugText(c, 0, 0, [&](const char* text, int32_t, int32_t) { drawn = text; }), 0);
    EXPECT_EQ(drawn, "2;(ff:-1)");
    EXPECT_EQ(squadSlotLabel(*a, 0, 0).text.substr(0, 2), "0;");
}

TEST_F(ObjExtTest, EnergyThirds)
{
    struct Case {
        uint16_t max, energy;
        int32_t third;
    };
    // With a maximum of 300 the borders 100 and 200 belong to the upper third. The small maxima
    // cover rounding, since 2 / 3 is 0 in integers: 1 of 2 is still the top third, and no energy
    // gives 0 even when the maximum is 0.
    const Case cases[] = {{300, 300, 2}, {300, 200, 2}, {300, 199, 1}, {300, 100, 1}, {300, 99, 0},
                          {300, 0, 0},   {4, 4, 2},     {2, 1, 2},     {2, 0, 0},     {0, 0, 0}};
    _OBJECT* a = create();
    for (const Case& c : cases) {
        a->sMaxEnergy = c.max;
        a->sEnergy = c.energy;
        EXPECT_EQ(energyThird(a), c.third) << c.max << " " << c.energy;
    }
}

TEST_F(ObjExtTest, WeaponRangeIsReducedWhileTheRangeBitIsSet)
{
    _OBJECT* a = create();
    EXPECT_EQ(objectWeaponRange(a), 0);
    a->sWeaponType = kWeaponRow;
    EXPECT_EQ(objectWeaponRange(a), 300);
    a->lObjAttribs4 |= 1u << 24;
    EXPECT_EQ(objectWeaponRange(a), 225);
}

TEST_F(ObjExtTest, AnglesAreNormalisedOnlyWhenNegative)
{
    EXPECT_EQ(objExtGetAngle(nullptr), 90);
    _OBJEXT* ext = getObjExt(create());
    // A negative angle is reduced by remainder and then raised by 360: -450 leaves -90, giving
    // 270, and -360 leaves 0, giving 360. 400 is not negative and stays as it is.
    const int32_t cases[][2] = {{-450, 270}, {400, 400}, {-360, 360}, {-30, 330}, {0, 0}, {359, 359}};
    for (const auto& c : cases) {
        objExtSetAngle(ext, c[0]);
        EXPECT_EQ(objExtGetAngle(ext), c[1]) << c[0];
    }
}

TEST_F(ObjExtTest, TheLastPositionMovesTheLastMembersGridEntry)
{
    _OBJECT* a = create();
    _OBJEXT* ext = getObjExt(a);
    objExtSetLastPos(ext, 600, 600);
    // find returns the entry's index in the cell, so 0 means found as the first entry.
    EXPECT_EQ(lastPosCell(600, 600)->find(a->sOpsId), 0);
    objExtSetLastPos(ext, 2000, 100);
    EXPECT_EQ(lastPosCell(600, 600)->getCount(), 0);
    EXPECT_EQ(lastPosCell(2000, 100)->find(a->sOpsId), 0);
    EXPECT_EQ(ext->lLastPosX, 2000);
    EXPECT_EQ(ext->lLastPosY, 100);
}

TEST_F(ObjExtTest, AKilledFirstMemberPassesTheLastMemberOn)
{
    _OBJECT* a = create();
    _OBJECT* b = create();
    _OBJECT* c = create();
    makeSquad({a, b, c});
    _OBJEXT* ext = getObjExt(a);
    // Creation chose c; pointing at a makes the released object the last member, so that a
    // successor must be picked.
    setRefFromObject(ext->lastMember, a);
    objExtReleaseMember(ext, a);
    EXPECT_EQ(getRefObject(ext->lastMember), b);
    EXPECT_EQ(ext->sMemberCount, 2);
    objExtReleaseMember(ext, c);  // not the last member: only the count drops
    EXPECT_EQ(getRefObject(ext->lastMember), b);
    EXPECT_EQ(ext->sMemberCount, 1);
    objExtReleaseMember(nullptr, a);
    a->hObjExt = c->hObjExt = 0;  // what the killing code does after releasing
}

TEST_F(ObjExtTest, APreferredTargetWhoseSlotWasReusedReadsNull)
{
    _OBJEXT* ext = getObjExt(create());
    _OBJECT* target = create(kTank);
    objExtSetPreferredTarget(ext, target);
    EXPECT_EQ(ext->sPreferredTargetType, kTank);
    EXPECT_EQ(objExtGetPreferredTarget(ext), target);
    target->lUniqueId += 1000;
    EXPECT_EQ(objExtGetPreferredTarget(ext), nullptr);
    objExtSetPreferredTarget(ext, nullptr);
    EXPECT_EQ(ext->preferredTarget.sObjNr, -1);
}

TEST_F(ObjExtTest, RecentMeansWithinTheSettingsRowsTime)
{
    _OBJECT* a = create();
    // Without a tick the record takes the clock, 5000. The limit of 1000 is inclusive: 6000 is
    // still recent, 6001 is not.
    a->lLastDamageTick = -1;
    _OBJEXT* ext = getObjExt(a);
    EXPECT_TRUE(objExtIsRecent(ext));
    advanceGameTime(1000);
    EXPECT_TRUE(objExtIsRecent(ext));
    advanceGameTime(1);
    EXPECT_FALSE(objExtIsRecent(ext));
    EXPECT_FALSE(objExtIsRecent(nullptr));
}

TEST_F(ObjExtTest, GroupKeysLiveInTheSharedTableAndAgeWithTheFirstMember)
{
    _OBJECT* a = create();
    _OBJECT* b = create();
    makeSquad({a, b});
    ASSERT_TRUE(gpeAdd(b, 131, 100, 7, 0));  // creates the record for the group
    EXPECT_TRUE(gpeHasKey(a, 131));
    EXPECT_EQ(gpeGetValue(a, 131), 7);
    EXPECT_FALSE(gpeHasKey(a, 3));
    advanceGameTime(100);
    // Ageing through one member only keeps a shared table from being aged once per member.
    gpeAgeTables(b);  // not the first member: the group's table waits
    EXPECT_TRUE(gpeHasKey(a, 131));
    gpeAgeTables(a);
    EXPECT_FALSE(gpeHasKey(b, 131));
}

}  // namespace
