/*
 * Fills the lookup tables CIdString (name and number) and CIdStringString (pairs of texts) from
 * literal rows and searches them in both directions. Searches run in row order and stop at the
 * first match, so duplicates stay in the table but can be hidden by earlier rows. Failed searches
 * answer -1 or null.
 */
#include "zqgen_lib/itemdb/idstring.h"

#include <gtest/gtest.h>

#include <string>

namespace zq {
namespace {

TEST(IdString, FirstMatchWinsAndNamesFoldCase)
{
    CIdString table;
    // All three rows are kept. The name "build" stops at row 0 and so gives 1, yet id 2 still
    // finds row 1; id 1 also stops at row 0 and hides "other".
    CIdString::build(table, {{"BUILD", 1}, {"build", 2}, {"other", 1}});
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.getId("build"), 1);
    EXPECT_EQ(table.getId("Build"), 1);
    EXPECT_STREQ(table.getName(2), "build");
    EXPECT_STREQ(table.getName(1), "BUILD");
    EXPECT_EQ(table.findIndexById(1), 0);
    EXPECT_EQ(table.findIndexByName("other", false), 2);
}

TEST(IdString, AbsentAnswersMinusOneOrNull)
{
    CIdString table;
    EXPECT_EQ(table.getId("x"), -1);
    EXPECT_EQ(table.getName(0), nullptr);

    CIdString::build(table, {{"tl", 1}, {"tc", 2}});
    EXPECT_EQ(table.getId("zz"), -1);
    EXPECT_EQ(table.getId(nullptr), -1);
    EXPECT_EQ(table.getName(3), nullptr);
    EXPECT_EQ(table.findIndexById(3), -1);
}

TEST(IdString, ExactMatchDoesNotFoldCase)
{
    CIdString table;
    CIdString::build(table, {{"Alpha", 7}});
    // The second argument switches case folding on, while getId folds by itself.
    EXPECT_EQ(table.findIndexByName("alpha", false), -1);
    EXPECT_EQ(table.findIndexByName("Alpha", false), 0);
    EXPECT_EQ(table.findIndexByName("alpha", true), 0);
    // Only ASCII letters fold; other bytes compare as they are.
    CIdString::build(table, {{"\xC4x", 1}});
    // The bytes 0xC4 and 0xE4 differ by 0x20 just as 'A' and 'a' do, so folding by that bit alone
    // would wrongly match them.
    EXPECT_EQ(table.getId("\xE4X"), -1);
    EXPECT_EQ(table.getId("\xC4X"), 1);
}

TEST(IdString, BuildReplacesAndStopsAtNullName)
{
    CIdString table;
    CIdString::build(table, {{"a", 1}, {"b", 2}});
    // A second build drops the old rows, and the null name ends the list, so "d" behind it is not
    // added.
    CIdString::build(table, {{"c", 3}, {nullptr, 0}, {"d", 4}});
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.getId("a"), -1);
    EXPECT_EQ(table.getId("c"), 3);
    EXPECT_EQ(table.getId("d"), -1);
}

TEST(IdString, NamesAreCopies)
{
    std::string name = "dynamic";
    CIdString table;
    CIdString::build(table, {{name.c_str(), 5}});
    name = "changed";
    EXPECT_STREQ(table.getName(5), "dynamic");
}

TEST(IdStringString, LooksUpBothWays)
{
    CIdStringString table;
    // The null first text ends the rows, which leaves three and keeps "E", "F" and "G" out.
    CIdStringString::build(table, {{"A", "B"}, {"C", "D"}, {"c", "x"}, {nullptr, "E"}, {"F", "G"}});
    ASSERT_EQ(table.size(), 3u);
    EXPECT_STREQ(table.getSecond("C", false), "D");
    EXPECT_STREQ(table.getSecond("c", false), "x");
    // With folding, "c" already matches the earlier row "C" and gives "D" rather than "x".
    EXPECT_STREQ(table.getSecond("c", true), "D");
    EXPECT_STREQ(table.getFirst("B", false), "A");
    EXPECT_STREQ(table.getFirst("b", true), "A");
    EXPECT_EQ(table.getFirst("b", false), nullptr);
    EXPECT_EQ(table.getSecond("E", true), nullptr);
    EXPECT_EQ(table.getSecond("F", true), nullptr);
}

TEST(IdString, FindStringIndex)
{
    std::vector<_string> strings;
    EXPECT_EQ(findStringIndex(strings, "a"), -1);
    strings.emplace_back("Alpha");
    strings.emplace_back("beta");
    strings.emplace_back("ALPHA");
    EXPECT_EQ(findStringIndex(strings, "alpha"), 0);
    EXPECT_EQ(findStringIndex(strings, "BETA"), 1);
    EXPECT_EQ(findStringIndex(strings, "gamma"), -1);
}

}  // namespace
}  // namespace zq
