// Tests of the object-pointer lists: membership, back-links, the pool of five, sorting, the
// invariant check under seeded random sequences, and the list callbacks.
#include "objects/queries/objectptrcallbacks.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "raisedtexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::RaisedTexts;

namespace {

// Records of a registered pool, numbered from 0.
struct Objects {
    // Sized once in the constructor and never grown, since the registered pool refers to the
    // records by address.
    std::vector<_OBJECT> records;
    int32_t pool;
    explicit Objects(int n) : records(size_t(n))
    {
        // Each number equals its index, which lets tests write expected lists as plain indexes.
        for (int i = 0; i < n; ++i)
            records[size_t(i)].sObjNr = int16_t(i);
        pool = registerObjectPool(records.data(), n);
    }
    // Lists still holding these records have to be emptied or freed before this runs, so tests
    // free their lists before the records go out of scope.
    ~Objects() { unregisterObjectPool(pool); }
    _OBJECT* operator[](int i) { return &records[size_t(i)]; }
};

// Returns the object numbers in list order and runs checkObjPtrs on the way, so a test that
// compares an order also checks the list's invariants. A result of 0 means nothing was reported.
std::vector<int16_t> members(const _OBJECTPTRS* list)
{
    std::vector<int16_t> out;
    for (const _OBJECT* object : objectPtrsMembers(list))
        out.push_back(object->sObjNr);
    EXPECT_EQ(checkObjPtrs(list), 0);
    return out;
}

// An object on no list with back-links may have no chain at all, which counts as 0. A result above
// 1 would mean the same list was linked twice.
int backLinkCount(const _OBJECT* object, const _OBJECTPTRS* list)
{
    const std::vector<_OBJECTPTRS*>* links = objectBackLinks(object);
    return links ? int(std::count(links->begin(), links->end(), list)) : 0;
}

// Adding reports whether the list changed: a second add of the same object and a null object both
// give false. Removal is tried at the middle, head and tail because each relinks different
// neighbours.
TEST(ObjectPtrs, AddIsOncePerObjectAndKeepsOrder)
{
    Objects objs(10);
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    EXPECT_TRUE(addToObjectPtrs(objs[3], list));
    EXPECT_FALSE(addToObjectPtrs(objs[3], list));
    addToObjectPtrs(objs[7], list);
    addToObjectPtrs(objs[1], list);
    EXPECT_FALSE(addToObjectPtrs(nullptr, list));
    EXPECT_EQ(members(list), (std::vector<int16_t>{3, 7, 1}));
    EXPECT_EQ(backLinkCount(objs[3], list), 1);
    EXPECT_EQ(getFirstObjectPtr(list), objs[3]);
    EXPECT_EQ(getObjectPtrAt(list, 2), objs[1]);
    // An index equal to the count is past the end and yields null.
    EXPECT_EQ(getObjectPtrAt(list, 3), nullptr);

    removeFromObjectPtrs(list, objs[7]);  // middle
    removeFromObjectPtrs(list, objs[5]);  // not a member: nothing happens
    EXPECT_EQ(members(list), (std::vector<int16_t>{3, 1}));
    EXPECT_EQ(backLinkCount(objs[7], list), 0);
    removeFromObjectPtrs(list, objs[3]);  // head
    removeFromObjectPtrs(list, objs[1]);  // tail, the last one
    EXPECT_EQ(members(list), (std::vector<int16_t>{}));
    EXPECT_EQ(getFirstObjectPtr(list), nullptr);

    // Without bit 0 the empty list stays usable.
    addToObjectPtrs(objs[2], list);
    EXPECT_EQ(members(list), (std::vector<int16_t>{2}));
    freeObjectPtrs(list);
    // Freeing the list also takes its members off it, so an object that was on no other list ends
    // without a back-link chain.
    EXPECT_EQ(objs[2]->hBackLinks, 0u);
}

TEST(ObjectPtrs, ListWithBitZeroFreesItselfWhenEmptied)
{
    // Leaks or double frees show up under the address sanitizer.
    Objects objs(3);
    // The list belongs to itself: the removal that empties it also frees it, so the pointer must
    // not be used after the second removal below.
    _OBJECTPTRS* list = createObjectPtrs(true, 0);
    addToObjectPtrs(objs[0], list);
    addToObjectPtrs(objs[1], list);
    removeFromObjectPtrs(list, objs[0]);
    removeFromObjectPtrs(list, objs[1]);  // frees the list
    EXPECT_EQ(objs[0]->hBackLinks, 0u);
    EXPECT_EQ(objs[1]->hBackLinks, 0u);

    // Here freeObjectPtrs does the emptying. Its last removal already frees the list, so it must
    // not free it a second time.
    _OBJECTPTRS* torn = createObjectPtrs(true, 0);
    addToObjectPtrs(objs[2], torn);
    addToObjectPtrs(objs[1], torn);
    freeObjectPtrs(torn);  // the last removal frees it
    EXPECT_EQ(objs[2]->hBackLinks, 0u);

    // With no member there is no last removal to trigger the freeing, so this case needs its own
    // path.
    freeObjectPtrs(createObjectPtrs(true, 0));  // an empty self-freeing list is freed too
}

// Three lists differ only in their flags. The back-link chain names a and b in the order of
// joining and leaves out quiet, and leaveKillLists then takes the object off b alone.
TEST(ObjectPtrs, BackLinksFollowEveryListAndKillLeavesBitFourListsOnly)
{
    Objects objs(2);
    _OBJECTPTRS* a = createObjectPtrs(false, 0);
    _OBJECTPTRS* b = createObjectPtrs(false, kObjectPtrsLeaveOnKill);
    _OBJECTPTRS* quiet = createObjectPtrs(false, kObjectPtrsNoBackLinks);
    addToObjectPtrs(objs[0], a);
    addToObjectPtrs(objs[0], quiet);
    addToObjectPtrs(objs[0], b);
    ASSERT_NE(objectBackLinks(objs[0]), nullptr);
    EXPECT_EQ(*objectBackLinks(objs[0]), (std::vector<_OBJECTPTRS*>{a, b}));

    leaveKillLists(objs[0]);
    EXPECT_EQ(b->lObjectCnt, 0);
    EXPECT_EQ(a->lObjectCnt, 1);
    EXPECT_EQ(quiet->lObjectCnt, 1);
    EXPECT_EQ(*objectBackLinks(objs[0]), (std::vector<_OBJECTPTRS*>{a}));

    freeObjectPtrs(a);
    freeObjectPtrs(b);
    freeObjectPtrs(quiet);
    EXPECT_EQ(objs[0]->hBackLinks, 0u);
}

// Chains are reached through handles and are used again after they empty. If one came back with
// old entries, objs[1] would seem to be on list a, which it never joined.
TEST(ObjectPtrs, EmptiedBackLinkChainsComeBackEmptyForTheNextObject)
{
    Objects objs(3);
    _OBJECTPTRS* a = createObjectPtrs(false, 0);
    _OBJECTPTRS* b = createObjectPtrs(false, 0);
    for (int32_t round = 0; round < 3; ++round) {
        addToObjectPtrs(objs[0], a);
        addToObjectPtrs(objs[0], b);
        // The old handle is kept for comparison: a chain handed to another object must carry a
        // different one, so that a stale handle cannot match it.
        const uint32_t first = objs[0]->hBackLinks;
        clearObjectPtrs(a);
        clearObjectPtrs(b);
        EXPECT_EQ(objs[0]->hBackLinks, 0u);
        // The next objects to join get chains of their own lists only, under new handles.
        addToObjectPtrs(objs[1], b);
        addToObjectPtrs(objs[2], a);
        addToObjectPtrs(objs[2], b);
        ASSERT_NE(objectBackLinks(objs[1]), nullptr);
        EXPECT_EQ(*objectBackLinks(objs[1]), (std::vector<_OBJECTPTRS*>{b}));
        EXPECT_EQ(*objectBackLinks(objs[2]), (std::vector<_OBJECTPTRS*>{a, b}));
        EXPECT_NE(objs[1]->hBackLinks, first);
        EXPECT_NE(objs[2]->hBackLinks, first);
        clearObjectPtrs(a);
        clearObjectPtrs(b);
        EXPECT_EQ(objs[1]->hBackLinks, 0u);
        EXPECT_EQ(objs[2]->hBackLinks, 0u);
    }
    freeObjectPtrs(a);
    freeObjectPtrs(b);
}

TEST(ObjectPtrs, NumbersOutsideTheTableAndOtherPoolsAreRefused)
{
    Objects objs(4);
    Objects others(4);
    // This record belongs to no registered pool and its number is negative. Both adding and
    // removing must leave it untouched, without reading a table at -4.
    _OBJECT stray{};
    stray.sObjNr = -4;
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    EXPECT_FALSE(addToObjectPtrs(&stray, list));
    removeFromObjectPtrs(list, &stray);
    EXPECT_EQ(stray.hBackLinks, 0u);

    EXPECT_TRUE(addToObjectPtrs(objs[1], list));
    // The list already holds a record of the first pool, so one from the second is refused even
    // though its number is valid there.
    EXPECT_FALSE(addToObjectPtrs(others[2], list));  // another pool
    // objs[1] has the same number. A comparison by number alone would remove it, and would also
    // make the isInObjectPtrs check below succeed.
    removeFromObjectPtrs(list, others[1]);           // same number, other pool: not a member
    EXPECT_EQ(members(list), (std::vector<int16_t>{1}));
    EXPECT_FALSE(isInObjectPtrs(list, others[1]));
    freeObjectPtrs(list);
}

// Takes all five pooled lists, then checks the failure text, a second lock on a held list and the
// order of reuse after release.
TEST(ObjectPtrs, SixthPoolListYieldsNullAndTheHoldersInPoolOrder)
{
    RaisedTexts raised;
    std::vector<_OBJECTPTRS*> held;
    std::vector<int> lines;
    for (int i = 0; i < kObjectPtrsPoolSize; ++i) {
        _OBJECTPTRS* list = GetNextFreeObjectPtrs();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::string(list->reservation).rfind("opis[", 0), 0u);
        // A fresh list carries a provisional reservation that begins with opis[, and locking
        // replaces it with the caller's file and line. The next statement records that line as
        // __LINE__ - 1, so nothing may be put between the two.
        LockAndClearObjectPtrs(list);
        lines.push_back(__LINE__ - 1);
        held.push_back(list);
    }
    // Running out gives null and raises one text that names the holders in pool order, which is
    // why the lines were collected in the order of the calls.
    EXPECT_EQ(GetNextFreeObjectPtrs(), nullptr);
    ASSERT_EQ(raised.texts().size(), 1u);
    std::string expected = "GetNextFreeObjectPtrs: no more free objptrlists available...\n\nreserved for:\n";
    for (int line : lines)
        expected += std::string(__FILE__) + "(" + std::to_string(line) + ")\n";
    EXPECT_EQ(raised.texts()[0], expected);

    // Locking a held list again is refused and leaves it as it was.
    const std::string holder = held[2]->reservation;
    // The expected text below finds this call by __LINE__ - 3, so the distance between the two
    // must stay as it is, blank and comment lines included.
    LockAndClearObjectPtrs(held[2]);
    ASSERT_EQ(raised.texts().size(), 2u);
    EXPECT_EQ(raised.texts()[1], "LockAndClearObjectPtrs in " + std::string(__FILE__) + "(" +
                                     std::to_string(__LINE__ - 3) + ")\nObjectPtrs already locked by: " + holder);
    EXPECT_EQ(held[2]->reservation, holder);

    for (_OBJECTPTRS* list : held)
        releaseObjectPtrs(list);
    // After all are released the first list of the pool is handed out again, so the search starts
    // from the front.
    EXPECT_EQ(GetNextFreeObjectPtrs(), held[0]);
}

// The fixed seed makes a failing run repeatable, and the step number in the assertion tells which
// operation broke the list. Two of the six cases add and one removes, so the lists tend to fill.
TEST(ObjectPtrs, SeededRandomSequencesKeepEveryInvariant)
{
    RaisedTexts raised;
    Objects objs(64);
    CRandom random(12345);
    _OBJECTPTRS* lists[3] = {createObjectPtrs(false, 0), createObjectPtrs(false, kObjectPtrsNoBackLinks),
                             createObjectPtrs(false, kObjectPtrsLeaveOnKill)};
    for (int step = 0; step < 4000; ++step) {
        _OBJECTPTRS* list = lists[random.next() % 3];
        _OBJECT* object = objs[random.next() % 64];
        switch (random.next() % 6) {
        case 0:
        case 1:
            addToObjectPtrs(object, list);
            break;
        case 2:
            removeFromObjectPtrs(list, object);
            break;
        case 3:
            // The key takes at most 11 values for 64 objects, so equal keys are frequent, and the
            // direction alternates with the step.
            sortObjectPtrs(list, [](const _OBJECT* o) { return uint32_t(o->sObjNr * 37 % 11); }, step % 2);
            break;
        case 4:
            leaveKillLists(object);
            break;
        default:
            if (random.next() % 20 == 0) {
                // The pooled list is released within the same step, so this case cannot use up the
                // pool however often it comes.
                _OBJECTPTRS* pooled = GetNextFreeObjectPtrs();
                LockAndClearObjectPtrs(pooled);
                addToObjectPtrs(object, pooled);
                EXPECT_EQ(checkObjPtrs(pooled), 0);
                releaseObjectPtrs(pooled);
            }
            break;
        }
        ASSERT_EQ(checkObjPtrs(list), 0) << "step " << step;
    }
    // Every back-link names a list that holds the object, once per list with back-links.
    for (int i = 0; i < 64; ++i) {
        // Lists 0 and 2 keep back-links and must agree exactly with membership. List 1 was created
        // without them and must not appear in a chain, whoever is on it.
        for (_OBJECTPTRS* list : {lists[0], lists[2]})
            EXPECT_EQ(backLinkCount(objs[i], list), isInObjectPtrs(list, objs[i]) ? 1 : 0);
        EXPECT_EQ(backLinkCount(objs[i], lists[1]), 0);
    }
    for (_OBJECTPTRS* list : lists)
        freeObjectPtrs(list);
    // The pooled list lets its members go before they are destroyed.
    _OBJECTPTRS* pooled = GetNextFreeObjectPtrs();
    LockAndClearObjectPtrs(pooled);
    releaseObjectPtrs(pooled);
    // No text was raised in the whole run, so neither the invariant check nor the pool complained
    // at any step.
    EXPECT_TRUE(raised.texts().empty());
}

TEST(ObjectPtrs, CheckReportsABrokenChain)
{
    RaisedTexts raised;
    Objects objs(4);
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    addToObjectPtrs(objs[0], list);
    addToObjectPtrs(objs[1], list);
    // The count is made wrong by hand: two members against a count of 3. Both the running count
    // and the real count disagree with it, so the check returns 2 and raises two texts.
    ++list->lObjectCnt;
    EXPECT_EQ(checkObjPtrs(list), 2);
    ASSERT_EQ(raised.texts().size(), 2u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "checkObjPtrs (0x%08X): lRunCounted != lObjectCnt", list->id);
    EXPECT_EQ(raised.texts()[0], expected);
    EXPECT_NE(raised.texts()[1].find("lRealCount (2) != lObjectCnt(3)"), std::string::npos);
    // The count is put right before freeing, so that the list is taken apart in a consistent
    // state.
    --list->lObjectCnt;
    freeObjectPtrs(list);
}

TEST(ObjectPtrs, SortingOrdersAndKeepsEqualKeys)
{
    Objects objs(8);
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    for (int i : {5, 3, 7, 1})
        addToObjectPtrs(objs[i], list);
    // A constant key must leave the order of insertion alone, which shows that the sort is stable.
    sortObjectPtrs(list, [](const _OBJECT*) { return 1u; });
    EXPECT_EQ(members(list), (std::vector<int16_t>{5, 3, 7, 1}));
    const auto byNumber = [](const _OBJECT* o) { return uint32_t(o->sObjNr); };
    sortObjectPtrs(list, byNumber);
    EXPECT_EQ(members(list), (std::vector<int16_t>{1, 3, 5, 7}));
    // The third argument turns the order round. Sorting upwards again afterwards checks that a
    // reversed list was relinked properly.
    sortObjectPtrs(list, byNumber, true);
    EXPECT_EQ(members(list), (std::vector<int16_t>{7, 5, 3, 1}));
    sortObjectPtrs(list, byNumber);
    EXPECT_EQ(members(list), (std::vector<int16_t>{1, 3, 5, 7}));
    freeObjectPtrs(list);
}

TEST(ObjectPtrs, DrawListSortsByDepthThenHostNumber)
{
    Objects objs(6);
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    // Object 3 has the largest y but the smallest host number. If the fraction counted it would
    // come last; as depth is cut to 100 it comes third, ahead of hosts 2 and 9.
    const struct {
        int number;
        float y;
        int16_t host;
    } rows[] = {{0, 100.0f, 9}, {1, 50.0f, 4}, {2, 100.0f, 2}, {3, 100.5f, 1}, {4, 10.0f, 8}};
    for (const auto& row : rows) {
        objs[row.number]->fSubY = row.y;
        objs[row.number]->sHostObjNr = row.host;
        addToObjectPtrs(objs[row.number], list);
    }
    sortDrawListByDepth(list);
    // 100 and 100.5 have the same integer depth: host numbers 1, 2, 9 decide.
    EXPECT_EQ(members(list), (std::vector<int16_t>{4, 1, 3, 2, 0}));
    freeObjectPtrs(list);
}

TEST(ObjectPtrs, RadiusFiltersRemoveExactlyTheFarMembers)
{
    Objects objs(5);
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    // With y equal to the centre's, the distances from 160 are 0, 100, 160, 1 and 60.
    const float xs[] = {160.0f, 260.0f, 320.0f, 161.0f, 100.0f};
    for (int i = 0; i < 5; ++i) {
        objs[i]->fSubX = xs[i];
        objs[i]->fSubY = 160.0f;
        addToObjectPtrs(objs[i], list);
    }
    const int32_t point = packPoint(160, 160);
    // The callback takes the current member off the list being walked, so the walk must survive
    // that. Its results are added up, which gives the number removed.
    const int32_t removed =
        forEachObjectPtr(list, [list, point](_OBJECT* o) { return removeIfOutsideRadius(o, list, point, 100); });
    EXPECT_EQ(removed, 1);  // 320 is 160 away; 260 sits exactly on the radius and stays
    EXPECT_EQ(members(list), (std::vector<int16_t>{0, 1, 3, 4}));
    // Radius 2 takes out the members at distance 0 and 1, so objects 0 and 3 go and the sum is 2.
    EXPECT_EQ(forEachObjectPtr(list, [list, point](_OBJECT* o) { return removeIfInsideRadius(o, list, point, 2); }),
              2);
    EXPECT_EQ(members(list), (std::vector<int16_t>{1, 4}));
    freeObjectPtrs(list);
}

TEST(ObjectPtrs, ObjectWithoutASquadIsItsOwnSquad)
{
    Objects objs(2);
    int calls = 0;
    EXPECT_EQ(forEachSquadMember(objs[1], [&calls](_OBJECT* o) { return ++calls, int32_t(o->sObjNr) * 10; }), 10);
    EXPECT_EQ(calls, 1);
    // INT32_MAX means not set yet on all four sides. The right and bottom sides grow to a maximum,
    // so without that special meaning they would stay at INT32_MAX.
    int32_t rect[4] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    objs[0]->fSubX = 100;
    objs[0]->fSubY = 50;
    objs[1]->fSubX = 10;
    objs[1]->fSubY = 80;
    getObjectScreenRect(objs[0], rect);
    getObjectScreenRect(objs[1], rect);
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[1], 50);
    EXPECT_EQ(rect[2], 100);
    EXPECT_EQ(rect[3], 80);
}

TEST(ObjectPtrs, CentreCellAndTypeFilters)
{
    Objects objs(3);
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    EXPECT_EQ(listCentreCell(list), 0);
    objs[0]->fSubX = 32.0f;
    objs[0]->fSubY = 64.0f;
    objs[1]->fSubX = 64.0f;
    objs[1]->fSubY = 96.0f;
    objs[0]->sGroup = 4;
    objs[1]->sGroup = 5;
    addToObjectPtrs(objs[0], list);
    addToObjectPtrs(objs[1], list);
    // The mean position is (48, 80). The result holds x in the low 16 bits and y in the high ones:
    // 48 / 16 = 3 and 80 / 16 = 5. An empty list gave 0 above.
    EXPECT_EQ(listCentreCell(list), 5 * 65536 + 3);
    EXPECT_EQ(forEachObjectPtr(list, [list](_OBJECT* o) { return removeIfTypeDiffers(o, list, 5); }), 1);
    EXPECT_EQ(members(list), (std::vector<int16_t>{1}));
    freeObjectPtrs(list);
}

}  // namespace

// The radius test without the root answers as the distance does: on and around whole roots, at
// fractions, and where the 16-bit truncations wrap.
TEST(ObjectWithinTest, AnswersAsTheDistance)
{
    _OBJECT object{};
    // Chosen around the edges: (60, 11) is exactly 61 away, (60, 12) about 61.19, and (23170,
    // 23170) about 32767.3, close to the 16-bit limit. Values such as 40000 and 65535 do not fit
    // in 16 signed bits.
    const struct {
        float x, y;
    } places[] = {{0.0f, 0.0f},     {3.0f, 4.0f},        {3.9f, 4.9f},     {-3.5f, 4.0f},   {60.0f, 11.0f},
                  {60.0f, 12.0f},   {100.0f, 0.5f},      {32000.0f, 0.0f}, {-32768.0f, 1.0f}, {40000.0f, 30000.0f},
                  {30000.0f, 30000.0f}, {23170.0f, 23170.0f}, {65535.0f, 2.0f}};
    for (const auto& place : places) {
        object.fSubX = place.x;
        object.fSubY = place.y;
        // Radii lie on and beside those distances, and -1 and 40000 fall outside the range of
        // ordinary ones. objectDistanceTo is the reference, so both functions must agree even
        // where the coordinates wrap.
        for (const int32_t radius : {-1, 0, 4, 5, 6, 61, 100, 32766, 32767, 40000}) {
            EXPECT_EQ(objectWithin(object, 0, 0, radius), objectDistanceTo(object, 0, 0) <= radius)
                << place.x << " " << place.y << " " << radius;
            EXPECT_EQ(objectWithin(object, 7, -9, radius), objectDistanceTo(object, 7, -9) <= radius)
                << place.x << " " << place.y << " " << radius;
        }
    }
}
