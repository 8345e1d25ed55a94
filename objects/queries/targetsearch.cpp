// The target search of armed objects.
#include "objects/queries/targetsearch.h"

#include "behaviour/state/objectpredicates.h"
#include "behaviour/weapons/probeobjects.h"
#include "behaviour/weapons/weapons.h"
#include "objects/motion/aiming.h"
#include "objects/orders/targetlinks.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zq {

namespace {

// These numbers are columns for typeLong and typeFloat. The value in this column is itself a row
// number, which defenceAgainst looks up in a second step.
constexpr int16_t kColArmourRow = 144;
// Indexed by weapon kind 0 to 3. The last column does not follow the others, so it cannot be
// computed as 145 + kind.
constexpr std::array<int16_t, 4> kColDefence = {145, 146, 147, 525};
constexpr int16_t kColWeaponKind = 138;
constexpr int16_t kColArmourChecked = 474;
constexpr int16_t kColCol467Penalty = 470;
constexpr int32_t kSweepingKind = 3;
constexpr size_t kSelectorWord = 36;  // i16: which of the gathered candidates to take
// Takes in the current-target bonus (bit 27) and those below it, but not the probe bonus (bit 28).
// A probe scoring 0x10003ED4 and an ordinary candidate scoring 0x3ED4 therefore share tier 0, and
// the walk in findTarget can go on from one to the other.
constexpr uint32_t kTierMask = 0x0FF00000u;

// The type answers for objects that can be targeted at all: the game's classes 1 to 5.
bool isTargetableType(int32_t type)
{
    const int32_t cls = getTypeClass(type);
    return cls >= 1 && cls <= 5;
}

// The defence of the candidate's armour row against the weapon's kind; 0 above kind 3.
float defenceAgainst(const _OBJECT& candidate, int32_t weapon)
{
    const int32_t kind = typeLong(weapon, kColWeaponKind);
    // Keeps the index inside kColDefence. With 0 the candidate still gets the plain 8192 of the
    // defence part.
    if (kind < 0 || kind > 3)
        return 0.0f;
    return typeFloat(typeLong(candidate.sGroup, kColArmourRow), kColDefence[size_t(kind)]);
}

// -1 stands for no key, also when the object has no extension record.
int32_t preferredKeyOf(const _OBJECT& object)
{
    const _OBJEXT* ext = objExtOf(&object);
    return ext ? ext->lWord124 : -1;
}

}  // namespace

// The current-target bonus exceeds the sum of all bonuses below it, so an object tends to stay
// with its target; only the probe bonus is larger. Example: distance 300 and defence 0.5 give 4096
// - 300 + 12288 = 16084, and the current target gets 134217728 on top.
int32_t scoreTarget(const _OBJECT& object, const _OBJECT& candidate, int32_t preferredKey)
{
    const int32_t weapon = object.sWeaponType;
    const int32_t d = objectDistanceTo(candidate, int32_t(objectMapX(object)), int32_t(objectMapY(object)));
    int64_t score = int64_t(kScoreDistanceBase) - d;
    score += truncateToLong((1.0 + double(defenceAgainst(candidate, weapon))) * kScoreDefenceUnit);
    // Without the -1 test, candidates whose own key is -1 would earn the bonus when no key is
    // preferred.
    if (preferredKey != -1 && candidate.sOpsId == preferredKey)
        score += kScorePreferredKey;
    // A zero word means no type is remembered, so it must not match candidates of type 0.
    if (const _OBJEXT* ext = objExtOf(&object); ext && ext->sWord120 != 0 && candidate.sGroup == ext->sWord120)
        score += kScoreLastPursuedType;
    if (typeLong(weapon, kColWeaponKind) == kSweepingKind && do_type_isCol467SetB(&candidate))
        score += kScoreSweepable;
    if (typeLong(weapon, kColArmourChecked) != 0 && do_type_passesArmourTest(candidate.sGroup))
        score += kScoreArmourTest;
    if (typeLong(weapon, kColCol467Penalty) != 0 && do_type_isCol467Set(&candidate))
        score += kScoreCol467;
    if (candidate.lObjAttribs4 & kAttr4WeaponOff)
        score += kScoreProbe;
    if (getLinkedObject(&object) == &candidate)
        score += kScoreCurrentTarget;
    // The sum stays in 64 bits up to here, so a value out of range stops at the limit instead of
    // wrapping round and reversing the rank.
    return int32_t(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
}

// Collects candidates, drops the unsuitable ones, scores and ranks the rest, then picks from the
// best tier by a word of the searching object. Besides answering, it overwrites lTargetScore in
// every candidate it scores and registers threats in probes. An object without a weapon gets null.
_OBJECT* findTarget(_OBJECT* object, int32_t key, const _OBJECT* avoid, bool useProbeGrid)
{
    if (!object || object->sWeaponType <= 0)
        return nullptr;
    // Only the ordered key is given up; the preferred key of the extension record still counts.
    if (avoid)
        key = -1;
    const int32_t radius = weaponMaxRange(*object);
    const int32_t minRange = weaponMinRange(*object);
    const int32_t x = int32_t(objectMapX(*object));
    const int32_t y = int32_t(objectMapY(*object));
    // With this bit set, the visibility test and the hostility test in the filter below are both
    // skipped.
    const bool weaponOff = (object->lObjAttribs4 & kAttr4WeaponOff) != 0;
    const int32_t preferredKey = preferredKeyOf(*object);

    // Filters: whether a collected candidate goes (every test runs, in this order).
    const bool occupiedCheck = (object->lObjAttribs2 & kAttr2OccupiedCheck) != 0;
    const auto dropped = [&](_OBJECT* candidate) {
        bool drop = candidate == avoid || candidate == object;
        // The distance is taken from the object itself, whereas a probe search may be centred on
        // the end of its path.
        if (!useProbeGrid && objectDistanceTo(*candidate, x, y) < minRange)
            drop = true;
        if (!do_type_getClassWeapon(object->sWeaponType, candidate))
            drop = true;
        // The key searches are not given a party, so this is where their non-hostile finds go.
        if (!weaponOff && !isPartyHostile(object->sParty, candidate->sParty))
            drop = true;
        return drop;
    };

    // The candidates that pass, in collection order. The common search (hostiles in range, no
    // ordered or preferred key) reads the grids straight: the radius query visits what its list
    // would hold, in the list's order and each once. The others gather in a short-lived list,
    // which stays reserved until the choice is made.
    std::vector<_OBJECT*> kept;
    _OBJECTPTRS* list = nullptr;
    if (!useProbeGrid && key == -1 && preferredKey == -1) {
        // The visitor captures nothing and gets its state through the context pointer. It only
        // gathers; the remaining filters run once the visit has ended.
        struct Hostiles {
            int32_t party;
            bool visibleOnly;
            std::vector<_OBJECT*> found;
        } hostiles{object->sParty, !weaponOff, {}};
        visitObjectsInRadius(
            x, y, radius,
            [](void* context, _OBJECT* o) {
                auto& h = *static_cast<Hostiles*>(context);
                if (!isPartyHostile(h.party, o->sParty))
                    return;
                // The range test must come before the index. A party outside the range has no
                // visibility entry and finds nothing here.
                if (h.visibleOnly && !(h.party >= 0 && h.party < kPartyCount && o->partyVisibility[h.party] != 0))
                    return;
                h.found.push_back(o);
            },
            &hostiles);
        kept.reserve(hostiles.found.size());
        for (_OBJECT* candidate : hostiles.found) {
            if (dropped(candidate) || (occupiedCheck && isOccupiedOrUndamageable(candidate)))
                continue;
            kept.push_back(candidate);
        }
    } else {
        list = GetNextFreeObjectPtrs();
        // From here on each way out has to go through release, or the list stays reserved.
        LockAndClearObjectPtrs(list);
        if (useProbeGrid) {
            // Without path points the destination is not used and the search centres on the
            // object.
            const bool onPath = object->sPathCount > 0;
            collectPbObjectsInRadius(list, onPath ? object->sPathDestX : x, onPath ? object->sPathDestY : y, radius,
                                     -1);
        } else if (key != -1) {
            collectKeyObjectsInRadius(list, key, x, y, radius);
        } else {
            collectHostileObjectsInRadius(list, x, y, radius, object->sParty, !weaponOff);
            collectKeyObjectsInRadius(list, preferredKey, x, y, radius);
        }
        forEachObjectPtr(list, [&](_OBJECT* candidate) {
            if (dropped(candidate))
                removeFromObjectPtrs(list, candidate);
            else if (occupiedCheck)
                removeIfOccupied(candidate, list);
            return 0;
        });
        kept = objectPtrsMembers(list);
    }
    // Does nothing after the direct grid search, which reserves no list.
    const auto release = [list] {
        if (!list)
            return;
        clearObjectPtrs(list);
        releaseObjectPtrs(list);
    };
    if (kept.empty()) {
        release();
        return nullptr;
    }

    // Scores, then the stable ranking, highest first.
    std::vector<std::pair<int64_t, _OBJECT*>> keyed;
    keyed.reserve(kept.size());
    for (_OBJECT* candidate : kept) {
        // The score word belongs to the candidate and is shared by all searchers, so it holds the
        // latest search's result; the tier loop below reads it back.
        candidate->lTargetScore = scoreTarget(*object, *candidate, preferredKey);
        // Negated so that an ascending sort puts the highest score first, in 64 bits because the
        // negative of INT32_MIN does not fit in 32. Equal scores keep their collection order.
        keyed.emplace_back(-int64_t(candidate->lTargetScore), candidate);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const _OBJECT* current = getLinkedObject(object);
    std::vector<_OBJECT*> gathered;
    uint32_t tier = 0;
    bool tierSet = false;
    // The tier is set by the first candidate that passes the tests below, not simply by the top of
    // the ranking, so a high-scored object that cannot be attacked does not end the search.
    for (const auto& [negated, candidate] : keyed) {
        if (int32_t(gathered.size()) >= kTierCandidates)
            break;
        const uint32_t candidateTier = uint32_t(candidate->lTargetScore) & kTierMask;
        if (tierSet && candidateTier != tier)
            break;
        if (candidate->bDestroyed || !canAttack(object, candidate))
            continue;
        // Types outside the targetable classes are accepted only while they are already the
        // current target.
        if (!isTargetableType(candidate->sGroup) && candidate != current)
            continue;
        if (!tierSet) {
            tier = candidateTier;
            tierSet = true;
        }
        // A probe is never chosen, but it has already fixed the tier. If the tier holds nothing
        // but probes, the answer is null.
        if (candidate->lObjAttribs4 & kAttr4WeaponOff) {
            do_probe_addThreat(candidate, object);
            continue;
        }
        gathered.push_back(candidate);
    }
    release();
    if (gathered.empty())
        return nullptr;
    // Widening to 32 bits before abs keeps -32768 valid. Example: a word of -7 with three gathered
    // candidates gives 7 % 3 = 1, the second one. Objects with different words can thus pick
    // different targets of the same tier.
    const int32_t selector = std::abs(int32_t(readRecordView<int16_t>(*object, kSelectorWord)));
    _OBJECT* chosen = gathered[size_t(selector) % gathered.size()];
    return chosen->lUniqueId != -1 && !chosen->bDestroyed ? chosen : nullptr;
}

}  // namespace zq
