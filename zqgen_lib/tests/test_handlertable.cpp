#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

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

}  // namespace
