/*
 * Registers functions of different signatures in a CHandlerTable and gets them back through
 * integer handles. The table stores a generic pointer with its kind and name; handlerAs turns it
 * back into a typed pointer if the kind matches. Handles count up from 1, which leaves 0 free to
 * mean none.
 */
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace zq;

namespace {

int g_calls = 0;

void bump(int* p)
{
    ++*p;
}

short command(int a, int b)
{
    return short(a + b);
}

TEST(HandlerTable, HandlesRoundTripToTypedFunctions)
{
    CHandlerTable table;
    const int32_t h1 = table.add(HandlerKind::Process, &bump, "bump");
    const int32_t h2 = table.add(HandlerKind::InterfaceCommand, &command, "command");
    EXPECT_GT(h1, 0);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(table.add(HandlerKind::Process, &bump, "again"), h1);  // once per function
    EXPECT_EQ(table.size(), 2u);

    // The signature given here must be the one the function was registered with, because the kind
    // is all that is compared at run time.
    auto* fn = handlerAs<void(int*)>(table.find(h1), HandlerKind::Process);
    ASSERT_NE(fn, nullptr);
    fn(&g_calls);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(handlerAs<short(int, int)>(table.find(h2), HandlerKind::InterfaceCommand)(2, 3), 5);
    EXPECT_STREQ(table.find(h2)->name, "command");

    // The wrong kind, handle 0 and unknown handles resolve to nothing.
    EXPECT_EQ(handlerAs<void(int*)>(table.find(h1), HandlerKind::Draw), nullptr);
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(-5), nullptr);
    EXPECT_EQ(table.find(99), nullptr);
    EXPECT_EQ(table.handleOf(reinterpret_cast<GenericHandler>(&command)), h2);
}

// Entries keep their place while more are registered (lookups take no lock), and a full table
// registers nothing more.
TEST(HandlerTable, EntriesStayPutAndAFullTableAnswersNoHandle)
{
    CHandlerTable table;
    // These made-up addresses are compared but not called; they differ so that each one counts as
    // a new function.
    auto fake = [](size_t i) { return reinterpret_cast<GenericHandler>(uintptr_t(0x1000 + i)); };
    const int32_t first = table.addGeneric(HandlerKind::Event, fake(0), "first");
    const HandlerEntry* entry = table.find(first);
    for (size_t i = 1; i < CHandlerTable::kMaxHandlers; ++i)
        ASSERT_EQ(table.addGeneric(HandlerKind::Event, fake(i), "more"), int32_t(i + 1));
    EXPECT_EQ(table.find(first), entry);
    // Handle kBlockSize + 1 is entry kBlockSize counted from 0, the first one past a full block,
    // so this lookup crosses into the second block.
    EXPECT_EQ(table.find(int32_t(CHandlerTable::kBlockSize + 1))->function, fake(CHandlerTable::kBlockSize));
    EXPECT_EQ(table.addGeneric(HandlerKind::Event, fake(CHandlerTable::kMaxHandlers), "one too many"), 0);
    EXPECT_EQ(table.size(), CHandlerTable::kMaxHandlers);
    EXPECT_EQ(table.find(int32_t(CHandlerTable::kMaxHandlers + 1)), nullptr);
}

}  // namespace
