// The in-game video table: ids, freed slots and the lookups that stop at them.
#include "gfx/display/igvtable.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(IgvTable, IdsSlotsAndFreedEntries)
{
    igv_init();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(igv_define(1, "a.igv", 0, 0, -1, false), i);
    // A client's entry with id -1 in slot 5 gets 0x4005.
    EXPECT_EQ(igv_define(2, "b.igv", 0, 0, -1, true), 0x4005);
    EXPECT_EQ(igv_define(3, "c.igv", 0, 0, 77, false), 77);

    igv_start(77);
    EXPECT_EQ(igv_find(77)->state, kIgvStarted);
    igv_load(12345);  // unknown ids do nothing

    // Freeing types 2 and 3 leaves freed slots: the lookup walk stops at the first of them,
    // a new definition reuses it.
    igv_freeTypes2And3();
    EXPECT_EQ(igv_find(77), nullptr);
    EXPECT_NE(igv_find(4), nullptr);
    EXPECT_EQ(igv_define(1, "d.igv", 0, 0, -1, false), 5);
    igv_free(0);
    EXPECT_EQ(igv_first()->id, 1);
    igv_freeAll();
    EXPECT_EQ(igv_first(), nullptr);
}

}  // namespace
}  // namespace zq
