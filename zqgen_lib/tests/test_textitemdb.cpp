/*
 * Writes small database files to a temporary folder, parses them and checks the cells, the raised
 * messages and what is left after an error. In a normal file a cols line sets the number of
 * properties, an item line selects an item, and lines of the form number;value fill its
 * properties, further semicolons making a list. Inside a list, @0:1 refers to value 1 of property
 * 0 in the same item. Two further modes lay a second file over loaded data. The tests that use the
 * global databases clear them at the end, since those outlive a test.
 */
#include "zqgen_lib/itemdb/textitemdb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/tests/tempfolder.h"
#include "zqgen_lib/tests/raisecapture.h"

namespace zq {
namespace {

using test::RaiseCapture;
using test::TryBracket;

class TextDbTest : public ::testing::Test {
protected:
    // Writes `text` (with "\n" line ends, or "\r\n" when crlf) and answers the path.
    std::string write(const char* name, const std::string& text, bool crlf = false)
    {
        std::string bytes;
        for (char c : text) {
            if (c == '\n' && crlf)
                bytes += '\r';
            bytes += c;
        }
        const std::string path = m_dir + "/" + name;
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // parser opens it. Binary mode keeps the line ends as built above.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The expected message prefix for the data file and line (the source line varies).
    static bool hasMessage(const std::string& message, const std::string& method, const std::string& file, int line,
                           const std::string& text)
    {
        const std::string prefix = ".\\zqgen_lib\\textItemDb(";
        const std::string tail = ") " + method + ":\n" + file + "(" + std::to_string(line) + "): " + text;
        // Accepts the prefix, then nothing but digits, then the tail. rfind() from 0 tests the
        // start; the size check comes before the subtractions, which would wrap round for a
        // message shorter than the tail.
        return message.rfind(prefix, 0) == 0 && message.size() > tail.size() &&
               message.compare(message.size() - tail.size(), tail.size(), tail) == 0 &&
               message.find_first_not_of("0123456789", prefix.size()) == message.size() - tail.size();
    }

    platform::test::TempFolder m_temp;
    // Initialised from m_temp, so it must stay declared after it: members are built in the order
    // of declaration.
    const std::string m_dir = m_temp.path();
    // Collects messages for the whole test; where a test makes its own capture, that one counts
    // from zero.
    RaiseCapture m_raised;
};

constexpr const char* kParse = "CTextItemDb::parseTextFile";
constexpr const char* kOverwrite = "CTextItemDb::parseTextFile_overwriteExisting";

TEST_F(TextDbTest, FieldsItemsAndSlots)
{
    const std::string path = write("a.txt", "cols;3\nitem;2\n0;Hello\n");
    CTextItemDb db;
    ASSERT_TRUE(CTextItemDb::parseTextFile(path.c_str(), db));
    EXPECT_TRUE(m_raised.messages().empty());
    // Items sit at the index given by their number, so the count is the highest number plus one
    // and the unused slots 0 and 1 stay null.
    EXPECT_EQ(db.itemCount, 3);
    EXPECT_EQ(db.propertyCount, 3);
    EXPECT_STREQ(db.getString(2, 0, 0), "Hello");
    EXPECT_EQ(db.items[0], nullptr);
    EXPECT_EQ(db.items[1], nullptr);
    EXPECT_EQ(db.items[2]->classIndex, 2);
    EXPECT_TRUE(db.itemNames.empty());
    EXPECT_TRUE(db.propertyNames.empty());
    EXPECT_STREQ(db.fileName.c_str(), path.c_str());
    EXPECT_EQ(db.defaultItem, 1);
    EXPECT_EQ(db.currentItem, 1);
}

TEST_F(TextDbTest, LinePreparationListsAndReferences)
{
    // Commands match in any case and item numbers may carry a plus sign. Comment and blank lines
    // are skipped but still counted, which makes the line with @nocolon number 12 in the message
    // checked below.
    const std::string text =
        "// header comment\n"
        "COLS;4\n"
        "\n"
        "  Item;1  \n"
        "0;a;b;@0:1\n"
        "1;x // trailing comment\n"
        "2; lead;tail \n"
        "3;one\\ntwo\n"
        "iTeM;+3\n"
        "0;@0:1\n"
        "1;\n"
        "2;p;@nocolon;@0:0\n"
        "3;@5:0;@2:7\n";
    const std::string path = write("b.txt", text);
    CTextItemDb db;
    ASSERT_TRUE(CTextItemDb::parseTextFile(path.c_str(), db));

    EXPECT_EQ(db.getCount(1, 0), 3);
    EXPECT_STREQ(db.getString(1, 0, 0), "a");
    EXPECT_STREQ(db.getString(1, 0, 2), "b");  // the reference reads value 1
    // A reference reports the type of the value it points to; with an absent target, as in item 3,
    // the type is 0.
    EXPECT_EQ(db.getCell(1, 0)->getCell(2)->getType(), CIDbCell::kTypeString);
    EXPECT_STREQ(db.getString(1, 1, 0), "x");
    EXPECT_EQ(db.getCount(1, 2), 2);
    EXPECT_STREQ(db.getString(1, 2, 0), " lead");  // tokens are not trimmed
    EXPECT_STREQ(db.getString(1, 2, 1), "tail");   // the line's end was
    EXPECT_STREQ(db.getString(1, 3, 0), "one\ntwo");

    EXPECT_STREQ(db.getString(3, 0, 0), "@0:1");  // a single value is never a reference
    EXPECT_STREQ(db.getString(3, 1, 0), "");
    EXPECT_EQ(db.getCount(3, 2), 3);
    // The bad reference keeps its place in the list, so the values after it keep their index and
    // the count stays 3.
    EXPECT_EQ(db.getString(3, 2, 1), nullptr);       // the invalid reference left an empty value
    EXPECT_EQ(db.getCell(3, 2)->getCell(1), nullptr);
    // References reach only values of lists: property 0 of item 3 is a single text.
    EXPECT_EQ(db.getString(3, 2, 2), nullptr);
    EXPECT_EQ(db.getString(3, 3, 0), nullptr);       // references to absent targets read as absent
    EXPECT_EQ(db.getString(3, 3, 1), nullptr);
    EXPECT_EQ(db.getCell(3, 3)->getCell(0)->getType(), 0);

    ASSERT_EQ(m_raised.messages().size(), 1u);
    EXPECT_TRUE(hasMessage(m_raised.messages()[0], kParse, path, 12, "invalid reference expression..."))
        << m_raised.messages()[0];
}

TEST_F(TextDbTest, ReferencesFollowTheCurrentContents)
{
    const std::string path = write("r.txt", "cols;2\nitem;1\n0;a;b\n1;x;@0:1;@1:1\n");
    CTextItemDb db;
    ASSERT_TRUE(CTextItemDb::parseTextFile(path.c_str(), db));
    EXPECT_STREQ(db.getString(1, 1, 1), "b");
    // Property 1 holds x, @0:1 and @1:1, so value 2 leads to value 1 and from there to the "b" of
    // property 0.
    EXPECT_STREQ(db.getString(1, 1, 2), "b");  // a reference to a reference
    // References are resolved when read, not when parsed: with the target gone both read as
    // absent, and a new text put in its place shows through without another parse.
    db.getCell(1, 0)->deleteValue(1);
    EXPECT_EQ(db.getString(1, 1, 1), nullptr);
    ASSERT_TRUE(db.getCell(1, 0)->setCell(1, new CIDbCellString("c")));
    EXPECT_STREQ(db.getString(1, 1, 2), "c");

    // A reference to itself answers the defaults instead of recursing without end.
    const std::string loop = write("loop.txt", "cols;1\nitem;1\n0;a;@0:1\n");
    ASSERT_TRUE(CTextItemDb::parseTextFile(loop.c_str(), db));
    EXPECT_EQ(db.getString(1, 0, 1), nullptr);
    EXPECT_EQ(db.getCount(1, 0), 2);
    // Searching the list has to get past the self-reference as well, not just reading a single
    // value.
    EXPECT_FALSE(db.getCell(1, 0)->containsLong(5));
}

TEST_F(TextDbTest, LfAndCrlfFilesGiveTheSameTexts)
{
    const std::string text = "cols;2\nitem;1\n0;first line\\nsecond\n1;a;b ;c\nitem;2\n0;x // c\n";
    CTextItemDb lf;
    CTextItemDb crlf;
    ASSERT_TRUE(CTextItemDb::parseTextFile(write("lf.txt", text).c_str(), lf));
    // The path returned by write() is a temporary that lasts until the end of the full expression,
    // so its c_str() stays valid during the parse.
    ASSERT_TRUE(CTextItemDb::parseTextFile(write("crlf.txt", text, true).c_str(), crlf));
    for (int16_t item = 0; item < 3; ++item) {
        for (int16_t p = 0; p < 2; ++p) {
            // Also covers places that do not exist, such as item 0, where both databases have to
            // give the empty text.
            for (int16_t n = 0; n < 3; ++n)
                EXPECT_STREQ(lf.getStringOrEmpty(item, p, n), crlf.getStringOrEmpty(item, p, n));
        }
    }
    // The blank survives because it stands before a semicolon; trimming applies to the ends of the
    // line, after the comment is removed.
    EXPECT_STREQ(crlf.getString(1, 1, 1), "b ");
    EXPECT_STREQ(crlf.getString(2, 0, 0), "x");
}

TEST_F(TextDbTest, LongLinesArePiecesOfSixteenThousandCharacters)
{
    // 16,383 characters are one read; the rest of the line is read (and numbered) as a line of its own.
    const std::string longValue(16383 - 2, 'v');
    const std::string path = write("long.txt", "cols;2\nitem;1\n0;" + longValue + "1;tail\n1;x\n");
    CTextItemDb db;
    EXPECT_FALSE(CTextItemDb::parseTextFile(path.c_str(), db));
    ASSERT_EQ(m_raised.messages().size(), 1u);
    EXPECT_TRUE(hasMessage(m_raised.messages()[0], kParse, path, 5, "property no already set")) << m_raised.messages()[0];
}

TEST_F(TextDbTest, FatalErrors)
{
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    // These errors end the parse at the given line. For a property set twice, the form of the
    // second line picks the message: a list names property and item, a single value gives the
    // short text, whatever was stored before.
    const Case cases[] = {
        {"item;1\n", 1, "no initial cols - command found"},
        {"cols;2\nitem; 1\n", 2, "error in item command"},
        {"cols;2\nitem;1;2\n", 2, "error in item command"},
        {"cols;2\nitem;x\n", 2, "error in item command"},
        {"cols;2\ncols;2\n", 2, "cols already defined"},
        {"cols;x\n", 1, "error in cols command"},
        {"cols\n", 1, "error in cols command"},
        {"cols;2\nitem;1\n0;a\n0;b\n", 4, "property no already set"},
        {"cols;2\nitem;4\n0;a\n1;b\n1;c;d\n", 5, "property no (1) for item (4) already set"},
        {"cols;2\nitem;4\n0;a;b\n0;c\n", 4, "property no already set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh capture in each round makes the expected count exactly one.
        RaiseCapture raised;
        const std::string path = write("fatal.txt", c.text);
        CTextItemDb db;
        EXPECT_FALSE(CTextItemDb::parseTextFile(path.c_str(), db));
        ASSERT_EQ(raised.messages().size(), 1u);
        EXPECT_TRUE(hasMessage(raised.messages()[0], kParse, path, c.line, c.message)) << raised.messages()[0];
    }
}

TEST_F(TextDbTest, FatalErrorKeepsClosedItemsAndThrowsInsideABracket)
{
    const std::string path = write("keep.txt", "cols;2\nitem;1\n0;kept\nitem;2\n0;dropped\n0;again\n");
    CTextItemDb db;
    EXPECT_FALSE(CTextItemDb::parseTextFile(path.c_str(), db));
    // An item enters the database when the next item command closes it. Item 2 was still open when
    // its repeated property failed, so it is lost while item 1 stays.
    EXPECT_STREQ(db.getString(1, 0, 0), "kept");
    EXPECT_EQ(db.getCell(2, 0), nullptr);

    // While this object exists, a raised error is thrown as an exception instead of being
    // collected.
    TryBracket bracket;
    CTextItemDb thrown;
    try {
        CTextItemDb::parseTextFile(path.c_str(), thrown);
        ADD_FAILURE() << "no exception";
    } catch (const _exception& e) {
        EXPECT_TRUE(hasMessage(e.text(), kParse, path, 6, "property no already set")) << e.text();
    }
    // Leaving by exception gives the same contents as returning false: closed items stay, the open
    // one is dropped.
    EXPECT_STREQ(thrown.getString(1, 0, 0), "kept");
    EXPECT_EQ(thrown.getCell(2, 0), nullptr);
}

TEST_F(TextDbTest, NonFatalErrorsSkipTheLine)
{
    const std::string path = write("soft.txt",
                                   "cols;2\n0;before any item\nitem;1\nnonsense here;x\n5;out of range\n-1;neg\n1;ok\n");
    CTextItemDb db;
    // Lines that merely cannot be used are reported and skipped, and the parse still succeeds.
    // "-1" does read as a number, so it is reported as out of range and not as an invalid line.
    ASSERT_TRUE(CTextItemDb::parseTextFile(path.c_str(), db));
    EXPECT_STREQ(db.getString(1, 1, 0), "ok");
    ASSERT_EQ(m_raised.messages().size(), 4u);
    EXPECT_TRUE(hasMessage(m_raised.messages()[0], kParse, path, 2, "field line before the first item command..."));
    EXPECT_TRUE(hasMessage(m_raised.messages()[1], kParse, path, 4, "invalid line found:\n 'nonsense here;x'"));
    EXPECT_TRUE(hasMessage(m_raised.messages()[2], kParse, path, 5, "property no (5) out of range 0 to 1..."));
    EXPECT_TRUE(hasMessage(m_raised.messages()[3], kParse, path, 6, "property no (-1) out of range 0 to 1..."));
}

TEST_F(TextDbTest, EmptyAndMissingFiles)
{
    CTextItemDb db;
    ASSERT_TRUE(CTextItemDb::parseTextFile(write("a.txt", "cols;1\nitem;1\n0;x\n").c_str(), db));
    // An empty file is a success with no items, and it still clears what was loaded before.
    EXPECT_TRUE(CTextItemDb::parseTextFile(write("empty.txt", "").c_str(), db));
    EXPECT_EQ(db.itemCount, 0);
    EXPECT_EQ(db.getString(1, 0, 0), nullptr);

    ASSERT_TRUE(CTextItemDb::parseTextFile(write("a.txt", "cols;1\nitem;1\n0;x\n").c_str(), db));
    const std::string missing = m_dir + "/missing.txt";
    EXPECT_FALSE(CTextItemDb::parseTextFile(missing.c_str(), db));
    EXPECT_EQ(db.getString(1, 0, 0), nullptr);  // cleared before the open failed
    EXPECT_STREQ(db.fileName.c_str(), missing.c_str());

    // Without a name the stored file is read again.
    write("missing.txt", "cols;1\nitem;1\n0;y\n");
    // The name was stored although the open failed, so a parse without a name finds the file now
    // that it exists.
    EXPECT_TRUE(CTextItemDb::parseTextFile(nullptr, db));
    EXPECT_STREQ(db.getString(1, 0, 0), "y");
}

TEST_F(TextDbTest, OverwriteModeAddsAndReplacesItemsWhole)
{
    // The overwriting parse takes no database argument; it works on this global one.
    CTextItemDb& db = g_tdb;
    ASSERT_TRUE(CTextItemDb::parseTextFile(write("en.txt", "cols;3\nitem;1\n0;one\n1;uno\nitem;2\n0;two\n").c_str(), db));
    // The overlay's "cols" is not looked at; item 1 is replaced whole, item 5 is added.
    ASSERT_TRUE(CTextItemDb::parseTextFileOverwriting(write("maps.txt", "cols;9\nitem;1\n2;eins\nitem;5\n0;five\n").c_str()));
    // The mode is switched off again after the call, so a later plain parse is not affected.
    EXPECT_FALSE(db.overwrite);
    EXPECT_EQ(db.propertyCount, 3);
    // The overlay gives item 1 nothing but property 2, and its former properties are not merged
    // in.
    EXPECT_EQ(db.getString(1, 0, 0), nullptr);
    EXPECT_STREQ(db.getString(1, 2, 0), "eins");
    EXPECT_STREQ(db.getString(2, 0, 0), "two");
    EXPECT_STREQ(db.getString(5, 0, 0), "five");
    EXPECT_EQ(db.itemCount, 6);
    db.clear();
}

TEST_F(TextDbTest, LanguageOverlayReplacesOnlyExistingFields)
{
    CTextItemDb& db = g_tdb;
    const std::string en = write("en.txt", "cols;3\nitem;1\n0;Yes\n1;No\n2;a;b\nitem;2\n0;Quit\n");
    ASSERT_TRUE(CTextItemDb::parseTextFile(en.c_str(), db));
    const std::string de = write("de.txt", "cols;3\n0;ignored before any item? no: item -1\n");
    {
        // Without an item command there is no field to replace. This mode ends the parse there,
        // while the normal one reports such a line and goes on.
        RaiseCapture raised;
        EXPECT_FALSE(CTextItemDb::parseTextFile_overwriteExisting(de.c_str(), db));
        ASSERT_EQ(raised.messages().size(), 1u);
        EXPECT_TRUE(hasMessage(raised.messages()[0], kOverwrite, de, 2,
                               "property no doesnot exist, yet => can't be overwritten..."))
            << raised.messages()[0];
    }
    // The unknown first line does not stop the parse. Fields that exist are replaced whole, so a
    // list may grow from two values to three.
    const std::string de2 = write("de2.txt", "whatever;x\nitem;1\n0;Ja\n2;c;@0:0;d\n1;\nITEM;2\n0;Beenden\n");
    ASSERT_TRUE(CTextItemDb::parseTextFile_overwriteExisting(de2.c_str(), db));
    EXPECT_STREQ(db.getString(1, 0, 0), "Ja");
    EXPECT_STREQ(db.getString(1, 1, 0), "");
    EXPECT_EQ(db.getCount(1, 2), 3);
    EXPECT_EQ(db.getString(1, 2, 1), nullptr);  // property 0 is a single text, not a list
    EXPECT_EQ(db.getCell(1, 2)->getCell(1)->getType(), 0);
    EXPECT_STREQ(db.getString(2, 0, 0), "Beenden");
    EXPECT_STREQ(db.fileName.c_str(), en.c_str());  // a reload reads the base file again

    const std::string bad = write("bad.txt", "item;1\n5;x\n");
    RaiseCapture raised;
    // Property 5 lies outside the three columns and has no existing field, so this parse fails
    // like the one above.
    EXPECT_FALSE(CTextItemDb::parseTextFile_overwriteExisting(bad.c_str(), db));
    const std::string badItem = write("bad2.txt", "item;one\n");
    EXPECT_FALSE(CTextItemDb::parseTextFile_overwriteExisting(badItem.c_str(), db));
    ASSERT_EQ(raised.messages().size(), 2u);
    EXPECT_TRUE(hasMessage(raised.messages()[1], kOverwrite, badItem, 1, "error in item command"));
    db.clear();
}

TEST_F(TextDbTest, FeedTextsAndItemSelection)
{
    const std::string path = write("feed.txt",
                                   "cols;2\nitem;0\n0;1234\nitem;1\n0;default\n1;fallback;second\n"
                                   "item;2\n0;Tips\n1;tip one\nitem;4\n1;no name\n");
    ASSERT_TRUE(CTextItemDb::parseTextFile(path.c_str(), g_tdbFeed));
    EXPECT_EQ(g_tdbFeed.getFirstNumber(), 1234);

    // After a parse the current item is 1, which is also the default item.
    EXPECT_STREQ(textDbGetText(1, 0), "fallback");
    // Compares property 0 without regard to case and makes the match the current item.
    EXPECT_TRUE(textDbFindText("TIPS"));
    EXPECT_EQ(g_tdbFeed.currentItem, 2);
    EXPECT_STREQ(textDbGetText(1, 0), "tip one");
    // Item 2 has a single value in property 1, so the lookup falls back on the default item for
    // value 1; where that has none either, the result is "".
    EXPECT_STREQ(textDbGetText(1, 1), "second");  // from the default item
    EXPECT_STREQ(textDbGetText(1, 2), "");
    EXPECT_STREQ(textDbGetText(0, 0), "Tips");
    EXPECT_FALSE(textDbFindText("absent"));
    // A failed search leaves the selection where it was.
    EXPECT_EQ(g_tdbFeed.currentItem, 2);
    EXPECT_TRUE(textDbFindText(nullptr));  // the first item without a name: 3 has no item at all
    EXPECT_EQ(g_tdbFeed.currentItem, 3);

    EXPECT_TRUE(g_tdbFeed.selectDefaultItem("tips"));
    EXPECT_EQ(g_tdbFeed.defaultItem, 2);
    EXPECT_FALSE(g_tdbFeed.selectDefaultItem("1234"));  // item 0 is not searched
    // The selection belongs to the global database, so both indexes go back to the 1 that a fresh
    // parse gives.
    g_tdbFeed.currentItem = 1;
    g_tdbFeed.defaultItem = 1;
    g_tdbFeed.clear();
}

}  // namespace
}  // namespace zq
