// The rectangle selection choice: per-party evaluation over a tally of (type, state).
#include "behaviour/input/rectselection.h"

#include "behaviour/drawing/screengeometry.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zq {

namespace {

// Turns a screen rectangle into a selection of one party's objects that share a type and an
// operating state. evaluateRectSelection gathers candidates into the caller's list, tallies them
// per (type, state), removes all but the winning kind, then applies the type's limit and may add a
// commander. SelectBestAlliedParty runs that evaluation for each qualifying party and once more
// for the winner, using the same list throughout. The tally and the later filter both classify
// through objectState, so a change there moves both together.
constexpr int32_t kStates = 4;
constexpr int32_t kColLeadsSquad = 102;
constexpr int32_t kColLedTypes = 125;
constexpr int32_t kColMostPerRect = 445;
constexpr uint32_t kTypeFlagInNumbers = 0x800;
constexpr uint32_t kAttr2Locked = 1u << 15;
constexpr uint32_t kAttr3SwitchMask = 0x1C;
constexpr uint32_t kExtNotRectSelectable = 1u << 22;
constexpr uint8_t kRelationAllied = 17;

// 0 and 1 the operating modes of a settled object, 2 switching from mode 0, 3 from another mode.
int32_t objectState(const _OBJECT& object)
{
    const bool switching = (object.lObjAttribs3 & kAttr3SwitchMask) != 0;
    if (!switching)
        return object.sOperatingMode == 0 ? 0 : 1;
    return object.sOperatingMode == 0 ? 2 : 3;
}

bool selectableInNumbers(int32_t type)
{
    return (getTypeObjectFlags(type) & kTypeFlagInNumbers) != 0;
}

// The centre of the object's screen rectangle: its drawn rectangle, or a square of half its box
// width around its position raised by its height.
void screenCentre(const _OBJECT& object, int32_t& x, int32_t& y)
{
    // The drawn rectangle counts only when all four coordinates are set; a single unset one sends
    // the object to the fallback built from its box.
    const bool set = std::none_of(std::begin(object.lScreenRect), std::end(object.lScreenRect),
                                  [](int32_t coord) { return coord == kUnsetScreenCoord; });
    if (set) {
        x = int32_t((int64_t(object.lScreenRect[0]) + object.lScreenRect[2]) / 2);
        y = int32_t((int64_t(object.lScreenRect[1]) + object.lScreenRect[3]) / 2);
        return;
    }
    const float lift = object.fHeight / kHeightToScreen;
    const int32_t half = object.sBoxWidth / 2;
    const auto left = int32_t(objectMapX(object) - float(half));
    const auto right = int32_t(objectMapX(object) + float(half));
    const auto top = int32_t(objectMapY(object) - float(half) - lift);
    const auto bottom = int32_t(objectMapY(object) + float(half) - lift);
    x = int32_t((int64_t(left) + right) / 2);
    y = int32_t((int64_t(top) + bottom) / 2);
}

bool insideRect(int32_t x, int32_t y, const int32_t rect[4])
{
    // Borders are inclusive, and a missing coordinate leaves its side open instead of excluding
    // everything.
    return (rect[0] == kRectCoordMissing || x >= rect[0]) && (rect[2] == kRectCoordMissing || x <= rect[2]) &&
           (rect[1] == kRectCoordMissing || y >= rect[1]) && (rect[3] == kRectCoordMissing || y <= rect[3]);
}

int32_t widened(int32_t coord, int32_t by)
{
    // A missing coordinate must stay exactly that value, or the open side would become an ordinary
    // bound. The sum is made in 64 bits and clamped below INT32_MAX, so widening can neither
    // overflow nor produce the missing marker by accident.
    if (coord == kRectCoordMissing)
        return coord;
    return int32_t(std::clamp<int64_t>(int64_t(coord) + by, INT32_MIN + 1, INT32_MAX - 1));
}

}  // namespace

int32_t evaluateRectSelection(int32_t party, _OBJECTPTRS* list, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!list)
        return 0;
    if (g_itemDb.items.size() > size_t(kRectSelectMaxItems)) {
        _exception::raise("MAX_ITEMS <= g_idb.m_rows.size() ... increase that dirty constant crap...");
        // Where the raise returns, nothing is chosen rather than the tally overrun.
        clearObjectPtrs(list);
        return 0;
    }
    int32_t rect[4] = {x0, y0, x1, y1};
    // Corners are put in order only when all four are given. The missing marker is the largest
    // int32_t, so a missing right side compared with a real left one is harmless, but a missing
    // left side would be swapped to the right.
    if (std::none_of(std::begin(rect), std::end(rect), [](int32_t c) { return c == kRectCoordMissing; })) {
        if (rect[0] > rect[2])
            std::swap(rect[0], rect[2]);
        if (rect[1] > rect[3])
            std::swap(rect[1], rect[3]);
    }

    // 1. Everything near the rectangle, of this party only.
    const int32_t wide[4] = {widened(rect[0], -kRectSelectMargin), widened(rect[1], -kRectSelectMargin),
                             widened(rect[2], kRectSelectMargin), widened(rect[3], kRectSelectMargin)};
    // The wider query only gathers candidates; step 2 tests each screen centre against the
    // rectangle without the margin.
    collectObjectsInRect(wide, list);
    forEachObjectPtr(list, [&](_OBJECT* object) {
        if (object->sParty != party)
            removeFromObjectPtrs(list, object);
        return 0;
    });

    // 2. The tally of what lies inside, and the commanders met.
    std::vector<uint16_t> tally(size_t(kRectSelectMaxItems) * kStates, 0);
    // Commanders are remembered apart from the list, because step 4 removes those that are not of
    // the winning kind and step 7 may need one back.
    std::vector<_OBJECT*> commanders;
    forEachObjectPtr(list, [&](_OBJECT* object) {
        int32_t cx = 0;
        int32_t cy = 0;
        screenCentre(*object, cx, cy);
        const _OBJEXT* ext = objExtOf(object);
        // The range test on sGroup also protects the tally, which is indexed by it just below.
        const bool skip = (object->lObjAttribs3 & kAttr3Inactive) || (object->lObjAttribs2 & kAttr2Locked) ||
                          (ext && (ext->lFlags & kExtNotRectSelectable)) || !object->bSelectable ||
                          !insideRect(cx, cy, rect) || object->sGroup < 0 ||
                          object->sGroup >= kRectSelectMaxItems;
        if (skip) {
            removeFromObjectPtrs(list, object);
            return 0;
        }
        if (typeHas(object->sGroup, kColLeadsSquad))
            commanders.push_back(object);
        uint16_t& count = tally[size_t(object->sGroup) * kStates + size_t(objectState(*object))];
        // Types with the flag count each object; the others count once per state however many
        // there are. Five flagged objects of type 12 in state 0 bring entry 48 to 5, five
        // unflagged ones leave it at 1.
        if (selectableInNumbers(object->sGroup) || count == 0)
            ++count;
        return 0;
    });

    // 3. The most numerous (type, state); ties keep the lowest.
    int32_t winner = -1;
    uint16_t best = 0;
    // An entry is type * 4 + state, so a winner of 50 means type 12 in state 2. If nothing was
    // counted, winner stays -1 and step 4 empties the list.
    for (int32_t entry = 0; entry < kRectSelectMaxItems * kStates; ++entry) {
        if (tally[size_t(entry)] > best) {
            best = tally[size_t(entry)];
            winner = entry;
        }
    }
    const int32_t winType = winner < 0 ? -1 : winner / kStates;
    const int32_t winState = winner < 0 ? -1 : winner % kStates;
    // 4. Only the winning kind, and nothing another player holds.
    const int16_t slot = cui_localSlot();
    forEachObjectPtr(list, [&](_OBJECT* object) {
        const bool otherKind = object->sGroup != winType || objectState(*object) != winState;
        const bool heldByOther = object->sLockParty != -1 && object->sLockParty != slot;
        if (otherKind || heldByOther)
            removeFromObjectPtrs(list, object);
        return 0;
    });

    // 5. Nearest to the caller's first corner first.
    sortObjectPtrsByDistance(list, x0, y0);

    // 6. The type's limit.
    if (list->lObjectCnt > 0) {
        // A flagged type keeps up to its column's number of objects, any other type just one. The
        // test for an empty list ends the loop when the column holds a negative limit.
        if (selectableInNumbers(winType)) {
            const int32_t limit = typeLong(winType, kColMostPerRect, 0);
            while (list->lObjectCnt > limit && list->lObjectCnt > 0)
                removeFromObjectPtrs(list, getFirstObjectPtr(list));
        } else {
            while (list->lObjectCnt > 1)
                removeFromObjectPtrs(list, getObjectPtrAt(list, list->lObjectCnt - 1));
        }
    }

    // 7. The commander that leads the winning type.
    if (winner < 0 || !typeHas(winType, kColLeadsSquad)) {
        // No commander is still in the list here, since step 4 removed every object whose type
        // differs from the winner's. Adding one therefore makes no duplicate, and it comes on top
        // of the limit applied before.
        for (_OBJECT* commander : commanders) {
            if (g_itemDb.findLong(commander->sGroup, kColLedTypes, winType) >= 0) {
                addToObjectPtrs(commander, list);
                break;
            }
        }
    }
    return list->lObjectCnt;
}

int32_t SelectBestAlliedParty(_OBJECTPTRS* list, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int16_t local = getLocalSlotParty();
    int32_t bestParty = -1;
    // Starting below zero lets a party with no matching objects become the best, so a qualifying
    // party is kept even when the rectangle is empty.
    int32_t bestCount = -1;
    for (int32_t party = kFirstPlayerParty; party <= kLastPlayerParty; ++party) {
        const uint8_t relation = getPartyRelation(local, party);
        if (party != local && relation != CPartyRelations::kSelf && relation != kRelationAllied)
            continue;
        const int32_t count = evaluateRectSelection(party, list, x0, y0, x1, y1);
        // With counts 3, 5 and 5 for parties 1, 2 and 4, party 4 is chosen.
        if (count >= bestCount) {
            bestCount = count;
            bestParty = party;
        }
    }
    // The list now holds the result of the last party tried, which need not be the winner, so the
    // winner is evaluated again to refill it.
    return evaluateRectSelection(bestParty < 0 ? 0 : bestParty, list, x0, y0, x1, y1);
}

}  // namespace zq
