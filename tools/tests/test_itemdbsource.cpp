/*
 * Checks the path from the text form of the item database to its binary form and back.
 * CItemDbSource parses a text into a CItemDbWriter, the writer builds the bytes, and a CItemDb
 * reads them again, so the values are compared as a reader of the database gets them. Parsing has
 * to succeed before the bytes are built, which is why it is asserted. The last test feeds bad
 * texts, stops at the parser and compares the message with its line number.
 */
#include "tools/itemdbsource.h"

#include <gtest/gtest.h>

#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {
namespace {

TEST(ItemDbSource, TableBecomesTheBinaryDatabase)
{
    // Property 5 holds the hard cases for splitting at ";": the comma and brackets of the fn:
    // value stay in it, and a quoted "a;b" is one value. That line also ends in CR LF, and the CR
    // must not reach the last value.
    const char* text =
        "# comment\n"
        "column 0 name\n"
        "column 5 list\n"
        "type FIRST\n"
        "0 = \"12\"\n"
        "3 = 0x10\n"
        "5 = 1; 2.5; fn:(bool)evt(_o*,_l); \"a;b\"\r\n"
        "\n"
        "type SECOND\n"
        "0 = second\n"
        "type THIRD\n"
        "0 = -7\n";
    CItemDbWriter writer;
    CItemDbSource source;
    ASSERT_TRUE(source.parse(text, "t.txt", writer)) << source.error();
    // The values differ in kind, a string and a number, so the class follows from which properties
    // a row has, not from what they hold.
    EXPECT_EQ(writer.classes.size(), 2u);  // SECOND and THIRD share the class of property 0
    const std::vector<uint8_t> bytes = writer.build();
    CItemDb db;
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));
    // The highest property number is 5, so there are 6 counting from 0, although only 0, 3 and 5
    // are used.
    EXPECT_EQ(db.propertyCount, 6);
    EXPECT_STREQ(db.propertyNames[5].c_str(), "list");
    EXPECT_STREQ(db.itemNames[1].c_str(), "SECOND");
    // The quotes keep 12 a string; the unquoted 0x10 below is read as the number 16.
    EXPECT_STREQ(db.getString(0, 0, 0), "12");
    EXPECT_EQ(db.getLong(0, 3, 0), 16);
    EXPECT_EQ(db.getCount(0, 5), 4);
    EXPECT_EQ(db.getLong(0, 5, 0), 1);
    EXPECT_FLOAT_EQ(db.getFloat(0, 5, 1), 2.5f);
    EXPECT_STREQ(db.getString(0, 5, 2), "fn:(bool)evt(_o*,_l)");
    EXPECT_STREQ(db.getString(0, 5, 3), "a;b");
    EXPECT_STREQ(db.getString(1, 0, 0), "second");
    EXPECT_EQ(db.getLong(2, 0, 0), -7);
}

TEST(ItemDbSource, RowNumbersLeaveEmptyRowsOnTheWay)
{
    CItemDbWriter writer;
    CItemDbSource source;
    ASSERT_TRUE(source.parse("type FIRST\n0 = 1\ntype FOURTH 3\n0 = 4\ntype FIFTH\n0 = 5\n", "t.txt", writer))
        << source.error();
    const std::vector<uint8_t> bytes = writer.build();
    CItemDb db;
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));
    // FIRST takes row 0, FOURTH asks for row 3, and FIFTH goes on from there to row 4, which makes
    // 5 rows with 1 and 2 empty.
    ASSERT_EQ(db.items.size(), 5u);
    EXPECT_FALSE(db.hasItem(1));
    // Reading a property of an empty row gives 0.
    EXPECT_EQ(db.getLong(2, 0, 0), 0);
    EXPECT_STREQ(db.itemNames[3].c_str(), "FOURTH");
    EXPECT_EQ(db.getLong(3, 0, 0), 4);
    EXPECT_EQ(db.getLong(4, 0, 0), 5);
}

TEST(ItemDbSource, NestedListsParameterAndRandomCells)
{
    const char* text =
        "type A\n"
        "5 = 0; [1; 2; [3; 4]]; []; \"[x]\"\n"
        "6 = param(1001)\n"
        "7 = paramf(2000, 0.5, 2)\n"
        "8 = random(4, 5, 6)\n"
        "9 = FN:handler(_OBJECT*)\n";
    CItemDbWriter writer;
    CItemDbSource source;
    ASSERT_TRUE(source.parse(text, "t.txt", writer)) << source.error();
    const std::vector<uint8_t> bytes = writer.build();
    CItemDb db;
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));
    const CIDbCell* list = db.getCell(0, 5);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 4);
    // Index 1 is [1; 2; [3; 4]]: three cells, the last being a list itself, whose index 1 holds 4.
    const CIDbCell* nested = list->getCell(1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getCount(), 3);
    EXPECT_EQ(nested->getLong(1), 2);
    ASSERT_NE(nested->getCell(2), nullptr);
    EXPECT_EQ(nested->getCell(2)->getLong(1), 4);
    // Empty brackets still make a cell, a list of length 0, so the values after them keep their
    // index.
    EXPECT_EQ(list->getCell(2)->getCount(), 0);
    EXPECT_STREQ(list->getString(3), "[x]");
    EXPECT_EQ(db.getCell(0, 6)->getType(), CIDbCell::kTypeParameterLong);
    // The parameter number is a member of the derived cell, hence the cast; the type check above
    // shows which class to cast to.
    EXPECT_EQ(static_cast<const CIDbCellParameterLong*>(db.getCell(0, 6))->parameterId, 1001);
    const auto* paramf = static_cast<const CIDbCellParameterFloat*>(db.getCell(0, 7));
    EXPECT_EQ(paramf->getType(), CIDbCell::kTypeParameterFloat);
    EXPECT_FLOAT_EQ(paramf->high, 2.0f);
    EXPECT_EQ(db.getCell(0, 8)->getType(), CIDbCell::kTypeRandom);
    EXPECT_STREQ(db.getString(0, 9, 0), "FN:handler(_OBJECT*)");
}

TEST(ItemDbSource, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 = 1\n", "t.txt(1): a property before the first 'type'"},
        {"type A\nname = 1\n", "t.txt(2): expected 'column', 'type' or '<property> = <values>'"},
        {"type A\n40000 = 1\n", "t.txt(2): expected 'column', 'type' or '<property> = <values>'"},
        {"type A\n1 = 1\n1 = 2\n", "t.txt(3): property 1 given twice"},
        {"column x name\n", "t.txt(1): bad column number 'x'"},
        {"# nothing\n", "t.txt(0): no 'type' rows"},
        {"type A 2\ntype B 1\n", "t.txt(2): bad or taken row number '1'"},
        {"type A x\n", "t.txt(1): bad or taken row number 'x'"},
        {"type A\n1 = param(x)\n", "t.txt(2): bad value 'param(x)'"},
        {"type A\n1 = [1; random()]\n", "t.txt(2): bad value '[1; random()]'"},
    };
    for (const Case& c : cases) {
        // Writer and source are new for each case, so nothing from a text that failed halfway
        // reaches the next.
        CItemDbWriter writer;
        CItemDbSource source;
        EXPECT_FALSE(source.parse(c.text, "t.txt", writer)) << c.text;
        EXPECT_EQ(source.error(), c.error);
    }
}

}  // namespace
}  // namespace zq
