// Tests of object sets, the sector grids and the opsid map.
#include "objects/world/objectcreation.h"
#include "objects/world/objectvector.h"
#include "objects/world/opsids.h"
#include "objects/world/sectors.h"
#include "objecttestworld.h"
#include "raisedtexts.h"

#include <gtest/gtest.h>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::RaisedTexts;

namespace {

// Exercises object sets, the grids that file objects into cells 256 units wide, and the lookup
// from ops id to object. The tests take objects from the shared world through the fixture and put
// them into a set, grid or map. Sets and the ops id map hold entries that can outlive what they
// describe, so much of the checking is about when a stale entry is noticed and dropped. For the
// object grid, the record itself carries the position it was last filed at, so insert, update and
// remove must agree on it.
class SectorsTest : public ObjectWorldTest {
protected:
    _OBJECT* make(float x, float y)
    {
        _OBJECT* object = world().allocObject(1, 0, 0, 0, 0, 0, &world().mainUsed, &world().mainFree);
        object->fSubX = x;
        object->fSubY = y;
        // The coordinates are written straight into the record without filing it anywhere, so its
        // filing position is marked as not filed for each grid.
        for (int i = 0; i < kSectorGridCount; ++i)
            object->sFilingX[i] = object->sFilingY[i] = kNotFiled;
        return object;
    }
    // Frees the slot at once, so a later make can be handed the same object number.
    void remove(_OBJECT* object) { deleteObject(world(), object->sObjNr, &world().mainUsed, &world().mainFree); }
};

TEST_F(SectorsTest, ObjectVectorAddRemoveAndStaleEntries)
{
    _OBJECT* a = make(0, 0);
    _OBJECT* b = make(0, 0);
    CObjectVector set;
    EXPECT_TRUE(set.add(a));
    EXPECT_FALSE(set.add(a));
    EXPECT_TRUE(set.add(b));
    EXPECT_EQ(set.size(), 2);
    EXPECT_TRUE(set.remove(b));
    EXPECT_FALSE(set.remove(b));

    // a is deleted and its slot reused by c with a new id: the bit is per number.
    const int16_t number = a->sObjNr;
    remove(a);
    _OBJECT* c = nullptr;
    // Objects passed over stay allocated, so each turn draws another slot until the one a had
    // comes round again.
    while (!c || c->sObjNr != number)
        c = make(0, 0);
    EXPECT_TRUE(set.contains(c));
    // Removing c finds only the stale entry of a: it goes too, the bit is cleared, the answer false.
    EXPECT_FALSE(set.remove(c));
    EXPECT_EQ(set.size(), 0);
    EXPECT_FALSE(set.contains(c));
    // This succeeds only because the failed removal cleared the bit; a bit left set would make c
    // look like a duplicate.
    EXPECT_TRUE(set.add(c));
    EXPECT_EQ(set.size(), 1);
}

TEST_F(SectorsTest, RemoveInvalidDropsFreedAndFlaggedMembers)
{
    _OBJECT* a = make(0, 0);
    _OBJECT* b = make(0, 0);
    _OBJECT* d = make(0, 0);
    CObjectVector set;
    set.add(a);
    set.add(b);
    set.add(d);
    // The two ways to become invalid: a is freed altogether, while b keeps its slot and is only
    // flagged. Both must go and d must stay.
    remove(a);
    b->bDeleted = 1;
    set.removeInvalid();
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set.entries()[0].sObjNr, d->sObjNr);
    // One entry is left, so index 3 is out of range and is refused.
    EXPECT_FALSE(set.removeAt(3));

    CObjectVector loaded;
    loaded.add(d);
    // Leaves an entry with an object number but no unique id; resolveUids must fill the id in
    // again from the object with that number.
    const_cast<_REFOBJ&>(loaded.entries()[0]).lUniqueId = 0;
    loaded.resolveUids();
    EXPECT_EQ(loaded.entries()[0].lUniqueId, d->lUniqueId);
}

TEST_F(SectorsTest, CellsOfPositionsAndTheGridEdges)
{
    CPartyObjectSectors grid;
    // 1000 / 256 = 3.9 and 600 / 256 = 2.3 both round up, so a partly covered cell still counts.
    grid.createForMap(1000, 600);  // 4 columns, 3 rows
    EXPECT_EQ(grid.columns(), 4);
    EXPECT_EQ(grid.rows(), 3);
    // Matches a division that cuts towards zero: -1 / 256 is 0, the first cell, while -256 / 256
    // is -1 and has no cell.
    CSector* origin = grid.getSectorAt(-1, -1);
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->column(), 0);
    EXPECT_EQ(origin->row(), 0);
    EXPECT_EQ(grid.getSectorAt(-256, 0), nullptr);
    EXPECT_EQ(grid.getSectorAt(grid.columns() * 256, 0), nullptr);
    // x = 1023 and y = 767 lie beyond the 1000 by 600 map but still inside the last cell, so the
    // grid answers for them.
    CSector* last = grid.getSectorAt(grid.columns() * 256 - 1, 3 * 256 - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->column(), 3);
    EXPECT_EQ(last->row(), 2);
    grid.clear();
    EXPECT_FALSE(grid.built());
    EXPECT_EQ(grid.getSectorAt(0, 0), nullptr);
}

TEST_F(SectorsTest, MovingWithinACellKeepsTheFilingPosition)
{
    CPartyObjectSectors grid;
    grid.createForMap(1024, 1024);
    _OBJECT* a = make(10, 20);
    sectorsInsertObject(grid, a);
    auto* first = static_cast<CObjectSector*>(grid.getSectorAt(10, 20));
    EXPECT_EQ(first->getCount(), 1);
    EXPECT_EQ(a->sFilingX[0], 10);

    a->fSubX = 200;
    // Both 10 and 200 fall in column 0, so the old filing position still leads to the right cell
    // and is left alone. At 300 the column is 1 and the object is refiled.
    sectorsUpdateObject(a, grid);
    EXPECT_EQ(a->sFilingX[0], 10);  // same cell: nothing changes
    a->fSubX = 300;
    a->fSubY = 10;
    sectorsUpdateObject(a, grid);
    EXPECT_EQ(a->sFilingX[0], 300);
    EXPECT_EQ(a->sFilingY[0], 10);
    EXPECT_EQ(first->getCount(), 0);
    auto* second = static_cast<CObjectSector*>(grid.getSectorAt(300, 10));
    EXPECT_EQ(second->getObjectAt(0), a);

    // Off the map and back into the cell it left.
    a->fSubX = -600;
    // -600 is more than two cells left of the grid, so the object leaves its cell and is filed in
    // none.
    sectorsUpdateObject(a, grid);
    EXPECT_EQ(second->getCount(), 0);
    a->fSubX = 300;
    sectorsUpdateObject(a, grid);
    EXPECT_EQ(second->getCount(), 1);
    sectorsRemoveObject(grid, a);
    EXPECT_EQ(second->getCount(), 0);
}

TEST_F(SectorsTest, OpsIdCellsCountAndReportOpsIdZero)
{
    // Lives through the whole test, so the single text expected at the end also shows that the
    // ordinary inserts and removals raised nothing.
    RaisedTexts raised;
    COpsIdSectors grid(kGridOpsId);
    grid.createForMap(512, 512);
    _OBJECT* a = make(5, 5);
    _OBJECT* b = make(6, 6);
    a->sOpsId = b->sOpsId = 1234;
    opsIdSectorsInsertObject(grid, a);
    opsIdSectorsInsertObject(grid, b);
    auto* cell = static_cast<COpsIdSector*>(grid.getSectorAt(5, 5));
    // Objects with the same ops id share one entry that counts them; the entry goes when its count
    // falls from 1 to 0.
    ASSERT_EQ(cell->getCount(), 1);
    EXPECT_EQ(cell->entries()[0].count, 2);
    opsIdSectorsRemoveObject(grid, a);
    EXPECT_EQ(cell->entries()[0].count, 1);
    opsIdSectorsRemoveObject(grid, b);
    EXPECT_EQ(cell->getCount(), 0);
    EXPECT_EQ(cell->remove(b), -1);

    a->sOpsId = 0;
    opsIdSectorsInsertObject(grid, a);
    ASSERT_EQ(raised.texts().size(), 1u);
    EXPECT_EQ(raised.texts()[0], "adding opsid 0 to sectors...");
    // Ops id 0 is reported but not refused: the cell still gets its entry.
    EXPECT_EQ(cell->getCount(), 1);
}

TEST_F(SectorsTest, OpsIdMapDropsStaleEntries)
{
    _OBJECT* a = make(0, 0);
    a->sOpsId = 500;
    world().opsIds.insert(500, a);
    EXPECT_EQ(world().opsIds.find(500), a);
    a->sOpsId = 66001;  // re-keyed
    // The entry was stored under 500 but its object now carries another id, so the lookup answers
    // null and the entry is gone afterwards.
    EXPECT_EQ(world().opsIds.find(500), nullptr);
    EXPECT_EQ(world().opsIds.size(), 0u);
    EXPECT_EQ(world().opsIds.find(7), nullptr);
}

}  // namespace
