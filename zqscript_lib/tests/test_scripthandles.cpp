// Tests of the handle table.

#include <gtest/gtest.h>

#include <vector>

#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {
namespace {

// Checks how script values stand for objects and texts through handles. A handle joins a slot
// index with a generation, so a slot can serve again while its old handle finds nothing. The first
// tests add, find and remove directly in a table; the last goes through script string variables,
// whose value is such a handle and whose release makes it stale. A text handle leads to the
// owner's pointer and not to a copy, so a lookup gives the text of that moment.
TEST(ScriptHandles, HandlesAreAboveTheTextAddressLimitAndGoStale)
{
    CScriptHandles table;
    int object = 0;
    const uint32_t handle = table.add(SHK_OBJECT, &object);
    ASSERT_NE(handle, 0u);
    EXPECT_GT(static_cast<int32_t>(handle), static_cast<int32_t>(CScriptHandles::MAX_TEXT_ADDRESS));
    EXPECT_EQ(table.find(handle, SHK_OBJECT), &object);
    EXPECT_EQ(table.find(handle, SHK_ARRAY), nullptr) << "a handle answers only for its own kind";

    table.remove(handle);
    EXPECT_EQ(table.find(handle, SHK_OBJECT), nullptr);
    // The slot is reused with a new generation; the old handle stays stale.
    const uint32_t again = table.add(SHK_OBJECT, &object);
    EXPECT_NE(again, handle);
    EXPECT_EQ(table.find(handle, SHK_OBJECT), nullptr);
    EXPECT_EQ(table.find(again, SHK_OBJECT), &object);
}

TEST(ScriptHandles, FreedSlotsAreReusedLate)
{
    CScriptHandles table;
    int object = 0;
    const uint32_t first = table.add(SHK_OBJECT, &object);
    table.remove(first);
    std::vector<uint32_t> handles;
    // The slot just freed has to wait while REUSE_DELAY further adds take other slots.
    for (size_t i = 0; i < CScriptHandles::REUSE_DELAY; ++i) {
        const uint32_t handle = table.add(SHK_OBJECT, &object);
        EXPECT_NE(handle & CScriptHandles::INDEX_MASK, first & CScriptHandles::INDEX_MASK);
        handles.push_back(handle);
    }
    // Now the free slots outnumber the delay by one, with the first slot waiting longest, so the
    // next add has to take it.
    for (const uint32_t handle : handles)
        table.remove(handle);
    EXPECT_EQ(table.liveCount(), 0u);
    const uint32_t reused = table.add(SHK_OBJECT, &object);
    EXPECT_EQ(reused & CScriptHandles::INDEX_MASK, first & CScriptHandles::INDEX_MASK) << "the oldest free slot";
    EXPECT_NE(reused, first);
    EXPECT_EQ(table.find(first, SHK_OBJECT), nullptr);
}

TEST(ScriptHandles, TextHandleFollowsItsOwnersText)
{
    CScriptHandles table;
    const char* slot = "first";
    // The table is given the address of the pointer, so slot has to outlive the handle.
    const uint32_t handle = table.addText(&slot);
    const char* text = nullptr;
    ASSERT_TRUE(table.findText(handle, &text));
    EXPECT_STREQ(text, "first");
    slot = "second";
    ASSERT_TRUE(table.findText(handle, &text));
    EXPECT_STREQ(text, "second");
    EXPECT_FALSE(table.findText(handle + 1, &text));
}

TEST(ScriptHandles, ValuesThatAreNoLiveTextAreRefused)
{
    const char* text = "x";
    EXPECT_TRUE(scriptTextOfValue(0, &text));
    EXPECT_EQ(text, nullptr) << "0 is no text";
    for (const int32_t bad : {1, 0x1ffff, -5, 0x20000, 0x7fffffff}) {
        EXPECT_FALSE(scriptTextOfValue(bad, &text)) << bad;
        EXPECT_EQ(text, nullptr);
    }
}

TEST(ScriptHandles, StringVariableValueIsAStableTextHandle)
{
    auto* a = new CScriptVarString();
    auto* b = new CScriptVarString();
    EXPECT_EQ(a->getValue(), 0) << "no text, no handle";
    a->setText("hello");
    const int32_t handle = a->getValue();
    EXPECT_EQ(a->getValue(), handle);
    ASSERT_TRUE(b->setValue(handle));
    EXPECT_STREQ(b->getText(), "hello");
    a->setText("changed");
    ASSERT_TRUE(b->setValue(handle));
    EXPECT_STREQ(b->getText(), "changed");

    a->release();
    // A refused handle also takes away the text b held before, "changed", instead of keeping it.
    EXPECT_FALSE(b->setValue(handle)) << "the owner is gone: the handle is stale";
    EXPECT_EQ(b->getText(), nullptr);
    EXPECT_FALSE(b->setValue(0x1234));
    b->release();
}

}  // namespace
}  // namespace zq
