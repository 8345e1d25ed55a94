// Formation slots of a squad's members: lanes, start phases, the formation step that gives every
// member its slot around the rest position, and sending a member to its slot.
#include "behaviour/events/events.h"
#include "behaviour/party/party.h"
#include "behaviour/squads/squads.h"
#include "movement/formation.h"
#include "movement/routeserver.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <vector>

namespace zq {

namespace {

// Gives squad members their lanes, start phases and formation slots, and sends them to those
// slots. do_squad_formationStep measures each member against the rest position, turns the offsets
// into the formation's own frame and fills the formation part by part with the nearest members.
// The slots end up in sFormationX and sFormationY, which do_squad_moveToFormationPos later turns
// back into a map point, so a step should come before the move. The squad list itself is kept
// sorted by slot, and lanes and formation targets live in spare bytes of the object record.
constexpr int32_t kColFormationSpacing = 26;
constexpr int32_t kColFormationWidths = 31;
constexpr int16_t kFormationFieldWord = 48;
constexpr int32_t kStartOrderStaggeredNoMatch = 2;
constexpr int32_t kLeadRevealAll = -20000;
constexpr int32_t kLeadOther = -40000;
constexpr int32_t kRowPriorityStep = 500;

// A key followed by the host object number, so that equal keys order alike on every machine.
int64_t withHostNumber(int64_t key, const _OBJECT& object)
{
    // Key 2 with host number 5 gives 131077. The unsigned cast keeps the number within 0 to 65535,
    // so it can break a tie but never outweigh a difference in the key.
    return key * 0x10000 + int64_t(uint16_t(object.sHostObjNr));
}

int64_t slotKey(const _OBJECT& member)
{
    // This key lies far above the 4.8 million or so that an assigned slot gives, which sets these
    // members apart from the ordinary ones.
    if (typeHas(member.sGroup, kColThreeFloats))
        return INT32_MAX;
    // Orders by row and then by place in the row: slot value 48 with y 2 and x -1 gives 4801999.
    return int64_t(member.sSquadSlotValue) * 100000 + int64_t(member.sFormationY) * 1000 + member.sFormationX;
}

template <typename KeyFn>
void sortSquadList(_OBJECT* object, KeyFn&& keyFn)
{
    _OBJECTPTRS* list = squadListOf(object);
    // Without a list, or with a single member, there is nothing to order.
    if (!list || list->lObjectCnt < 2)
        return;
    std::vector<std::pair<int64_t, _OBJECT*>> keyed;
    keyed.reserve(size_t(list->lObjectCnt));
    for (_OBJECT* member : objectPtrsMembers(list))
        keyed.emplace_back(withHostNumber(keyFn(*member), *member), member);
    sortObjectPtrsByKeys(list, keyed);
}

void sortBySlotKey(_OBJECT* object)
{
    sortSquadList(object, slotKey);
}

// One member's place relative to the rest position (y counted double), turned to the heading.
struct FormationEntry {
    _OBJECT* member = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    bool special = false;
    bool firstMember = false;
};

template <typename KeyFn>
void sortEntries(std::vector<FormationEntry>::iterator begin, std::vector<FormationEntry>::iterator end, KeyFn&& keyFn)
{
    std::stable_sort(begin, end, [&keyFn](const FormationEntry& a, const FormationEntry& b) {
        return withHostNumber(keyFn(a), *a.member) < withHostNumber(keyFn(b), *b.member);
    });
}

void shiftEntries(std::vector<FormationEntry>::iterator begin, std::vector<FormationEntry>::iterator end, int32_t dx,
                  int32_t dy)
{
    for (auto it = begin; it != end; ++it) {
        it->x += dx;
        it->y += dy;
    }
}

std::vector<FormationEntry> formationEntries(const std::vector<_OBJECT*>& members, SquadPoint rest, int32_t heading,
                                             bool usePathEnd)
{
    // Heading 90 gives r = 0, the frame in which the part centres are computed too. Heading 0
    // gives 270, which maps (dx, dy) to (dy, -dx).
    const int32_t r = (heading + 270) % 360;
    const float s = sinDegree(r);
    const float c = cosDegree(r);
    // Members past the cap get no entry, so a step leaves their slots as they were.
    const size_t count = std::min(members.size(), size_t(kFormationEntryCap));
    std::vector<FormationEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        _OBJECT* member = members[i];
        _vector2D at{objectMapX(*member), objectMapY(*member)};
        // With usePathEnd a moving member is judged by where it will arrive; one without a path
        // still counts from where it stands.
        const _vector2D* path = usePathEnd && member->sPathCount > 0 ? pathPoints(*member) : nullptr;
        if (path)
            at = path[0];  // entry 0 is the path's end
        const int32_t dx = int32_t(at.x) - rest.x;
        // The doubled y is kept through all later steps, which is why the part shifts use 2 * oy.
        const int32_t dy = 2 * int32_t(at.y) - 2 * rest.y;
        FormationEntry entry{member, dx, dy, typeHas(member->sGroup, kColThreeFloats), i == 0};
        if (r != 0) {
            entry.x = int32_t(float(dx) * c - float(dy) * s);
            entry.y = int32_t(float(dy) * c + float(dx) * s);
        }
        entries.push_back(entry);
    }
    return entries;
}

// For a col31 squad the slot decides, and either of the two middle places in row 0 counts.
// Otherwise the squad's first member leads, whatever its slot.
bool isLeaderSlot(bool col31, int32_t x, int32_t y, bool firstMember)
{
    if (!col31)
        return firstMember;
    return y == 0 && (x == -1 || x == 0);
}

void giveSlot(FormationEntry& entry, CFormation& formation, int32_t unit, bool col31, bool alone)
{
    _OBJECT& member = *entry.member;
    // Read before the slot is overwritten below. A lone member always counts as having led, so it
    // never fires the event for taking the leader slot.
    const bool wasLeader = alone || isLeaderSlot(col31, member.sFormationX, member.sFormationY, entry.firstMember);
    formation.getSlotPos(unit);
    const bool leaderNow = isLeaderSlot(col31, formation.slotX(), formation.slotY(), entry.firstMember);
    // Fired while the member still holds its old slot; the event for taking the lead follows once
    // the new slot is stored.
    if (wasLeader && !leaderNow)
        do_event_fire(&member, kEventLeftLeaderSlot, false);
    member.sFormationX = formation.slotX();
    member.sFormationY = formation.slotY();
    member.sSquadSlotValue = kFormationFieldWord;
    if (leaderNow && !wasLeader)
        do_event_fire(&member, kEventTookLeaderSlot, false);
}

// The rows of one part: the part's entries are at [begin, end), nearest to the part first.
void fillPart(std::vector<FormationEntry>::iterator begin, std::vector<FormationEntry>::iterator end,
              CFormation& formation, int32_t width, int32_t& unit, bool col31, bool alone)
{
    // The first sort, mainly by y, decides which row an entry falls in; the second, by x within
    // the row, decides its place there. Seven entries at width 3 give rows of 3, 3 and 1.
    sortEntries(begin, end, [](const FormationEntry& e) { return int64_t(e.y) * 16 + e.x; });
    // A width of 0 or less puts the whole part into one row.
    const int32_t perRow = width > 0 ? width : int32_t(end - begin);
    for (auto row = begin; row != end;) {
        const auto rowEnd = row + std::min<ptrdiff_t>(perRow, end - row);
        sortEntries(row, rowEnd, [](const FormationEntry& e) { return int64_t(e.x); });
        // unit is a reference and runs on across rows and parts, so each entry takes the
        // formation's next slot.
        for (auto it = row; it != rowEnd; ++it)
            giveSlot(*it, formation, unit++, col31, alone);
        row = rowEnd;
    }
}

// Two 16-bit words kept in spare bytes of the record.
int16_t spareWord(const uint8_t* bytes)
{
    int16_t value = 0;
    // Copying bytes reads the word without needing the buffer to be aligned for it.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void setSpareWord(uint8_t* bytes, int16_t value)
{
    std::memcpy(bytes, &value, sizeof value);
}

}  // namespace

int16_t do_obj_getLane(const _OBJECT& object)
{
    return spareWord(object.pad1822);
}

void do_obj_setLane(_OBJECT& object, int16_t lane)
{
    setSpareWord(object.pad1822, lane);
}

SquadPoint do_obj_getFormationTarget(const _OBJECT& object)
{
    return {spareWord(object.pad1760), spareWord(object.pad1760 + 2)};
}

void do_obj_setFormationTarget(_OBJECT& object, SquadPoint target)
{
    setSpareWord(object.pad1760, int16_t(target.x));
    setSpareWord(object.pad1760 + 2, int16_t(target.y));
}

void do_squad_assignLanes(_OBJECT* object)
{
    if (!object)
        return;
    // The random order decides who gets which lane. It has to come before the member list is read,
    // and the sort at the end brings the slot order back.
    sortSquadList(object, [](const _OBJECT& member) { return int64_t(member.wRandom); });
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    const int32_t n = int32_t(members.size());
    const int32_t fullRows = kSquadLanes * (n / kSquadLanes);
    const int32_t rest = n % kSquadLanes;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t lane = i % kSquadLanes;
        // Full rounds use every lane, and the remainder is spread out. If there were 8 lanes and
        // 11 members, the last three would get 0, 2 and 4. The division is reached only when a
        // remainder exists, so rest is not zero there.
        do_obj_setLane(*members[size_t(i)], int16_t(i < fullRows ? lane : lane * (kSquadLanes / rest)));
    }
    sortBySlotKey(object);
}

void do_squad_spreadTimes(_OBJECT* object)
{
    if (!object)
        return;
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    // Member 0 gets phase 0 and the others follow at equal steps, all below the period.
    const double step = double(kStartPhasePeriodMs) / double(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        members[i]->lAvoidPhase = int32_t(double(i) * step);
}

_OBJEXT* do_squad_formationStep(_OBJECT* object, bool usePathEnd)
{
    if (!object)
        return nullptr;
    _OBJEXT* ext = objExtOf(object);
    // Kind 0 means that no formation has been chosen yet; the type's column supplies it, with 1 as
    // the fallback. A kind already set is kept.
    if (!ext || ext->sFormationKind == 0) {
        ext = getObjExt(object);
        if (!ext)
            return nullptr;
        ext->sFormationKind = int16_t(typeLong(object->sGroup, kColFormationWidths, 1));
    }
    const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
    const int32_t n = int32_t(members.size());
    CFormation formation = squadFormationOf(*object, ext, n);
    const bool col31 = do_squad_mainTypeHasCol31(object);
    const int32_t spacing = typeLong(do_squad_getMainType(object), kColFormationSpacing);
    std::vector<FormationEntry> entries =
        formationEntries(members, do_squad_getRestPos(object), objExtGetAngle(ext), usePathEnd);
    if (n > kFormationEntryCap)
        dbgLog("formation step: %d members, %d placed\n", int(n), int(entries.size()));
    const bool alone = n < 2;
    int32_t unit = 0;
    auto remaining = entries.begin();
    const std::vector<uint16_t> parts = formation.rows();
    // Ends when either parts or entries run out; entries left over keep their former slots.
    for (int32_t p = 0; p < int32_t(parts.size()) && remaining != entries.end(); ++p) {
        const int32_t units = formation.sf_getUnits(parts[size_t(p)]);
        formation.setRowCenterSlot(p);
        int32_t ox = 0;
        int32_t oy = 0;
        // Angle 90 matches the frame of the entries, where that heading means no turn.
        rotateFormationOffset(90, formation.slotX(), formation.slotY(), spacing, ox, oy);
        // Makes the part's centre the origin, so the sort below measures the distance to this
        // part.
        shiftEntries(remaining, entries.end(), -ox, -2 * oy);
        sortEntries(remaining, entries.end(), [](const FormationEntry& e) {
            // The large bonus puts special members behind the ordinary ones, so they are taken
            // last. Otherwise the key is the squared distance, for example 2500 for x 30 and y 40.
            return (e.special ? (int64_t(1) << 40) : 0) + int64_t(e.x) * e.x + int64_t(e.y) * e.y;
        });
        // Takes no more than are left and never a negative number: 5 units with 3 entries
        // remaining take 3.
        const auto partEnd = remaining + std::min<ptrdiff_t>(std::max(units, 0), entries.end() - remaining);
        fillPart(remaining, partEnd, formation, formation.sf_getWidth(parts[size_t(p)]), unit, col31, alone);
        remaining = partEnd;
        // Puts the unplaced entries back around the rest position before the next part shifts them
        // by its own centre. Integer offsets make this exact.
        shiftEntries(remaining, entries.end(), ox, 2 * oy);
    }
    // The slots have changed, so the list order from before no longer matches them.
    sortBySlotKey(object);
    ext = getObjExt(object);
    if (ext)
        ext->lFlags |= kObjExtFormationAssigned;
    return ext;
}

void do_squad_moveToFormationPos(_OBJECT* member)
{
    if (!member)
        return;
    const _OBJEXT* ext = objExtOf(member);
    const int32_t heading = ext ? objExtGetAngle(ext) : kObjExtNoRecordAngle;
    int32_t ox = 0;
    int32_t oy = 0;
    rotateFormationOffset(heading, member->sFormationX, member->sFormationY,
                          typeLong(do_squad_getMainType(member), kColFormationSpacing), ox, oy);
    // Without an extension record the offset is taken around (0, 0) at the no-record angle.
    const int32_t x = (ext ? ext->lLastPosX : 0) + ox;
    const int32_t y = (ext ? ext->lLastPosY : 0) + oy;
    member->sMoveTargetX = int16_t(x);
    member->sMoveTargetY = int16_t(y);
    // Each row starts 500 later than the one before, so y 2 adds 1000. This and the move target
    // are refreshed even when the return below is taken.
    member->lRouteStartTime = int32_t(member->sFormationY) * kRowPriorityStep + getGameTime();
    // Narrowed like the stored words, so that the comparison below sees equal values for an
    // unchanged target.
    const SquadPoint target{int16_t(x), int16_t(y)};
    // An unchanged target leaves the route requests and the speed alone, so repeated calls do not
    // restart the member.
    if (do_obj_getFormationTarget(*member) == target)
        return;
    do_obj_setFormationTarget(*member, target);
    const _PARTY* party = partyRecord(member->sParty);
    // Both leads are negative and move the start time handed to do_obj_moveTo back. At game time
    // 100000 with y 2, lRouteStartTime is 101000 and a lead of -40000 passes 61000.
    int32_t lead = party && party->bRevealAll ? kLeadRevealAll : kLeadOther;
    if (member->sRouteMode == kStartOrderStaggeredNoMatch)
        lead = 0;
    // The member is halted and flagged as waiting, and its older requests are cancelled, before
    // the new move is ordered.
    do_obj_stepSpeed(*member, 0.0f);
    member->lObjAttribs3 |= kAttr3AwaitingPath;
    routeServer().cancelRouteRequests(*member);
    do_obj_moveTo(*member, member->lRouteStartTime + lead, x, y, 0, 0, nullptr, nullptr);
}

}  // namespace zq
