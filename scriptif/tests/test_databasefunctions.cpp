// The database script functions: item-database reads, the setters that convert to a cell's kind
// and note each change for the next level start, the text databases and the feed's tips in turn.
#include "commands/tests/fakeshell.h"
#include "objects/tests/objecttestworld.h"
#include "platform/tests/tempfolder.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace zq {
namespace {

// Global because a script command is a plain function with no fixture to write into; SetUp empties
// it so that a test sees just its own texts.
std::vector<std::string> g_texts;

// "recordText(value)": keeps the text a value designates (empty for none).
bool cmdRecordText(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // Above 0 the call goes on to record. At 0 the command returns true with nothing recorded, and
    // a negative state returns false.
    const int state = scriptCommandPrologue("(text)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_texts.emplace_back(scriptParamText(call->getParam(0)));
    return true;
}

// The scripts below spell these numbers as literals (3, 10 to 13), so a change here has to be made
// in the script texts too.
constexpr int16_t kRow = 3;
constexpr int16_t kWhole = 10;   // integer 7
constexpr int16_t kReal = 11;    // float 1.5
constexpr int16_t kText = 12;    // text
constexpr int16_t kList = 13;    // multi-value {4, 5, 6}

class DatabaseFunctionsTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable()
            .set(kRow, kWhole, {7})
            .setFloat(kRow, kReal, 1.5f)
            .setText(kRow, kText, "tank")
            .set(kRow, kList, {4, 5, 6})
            .load();
        // Cleared after the load, so that the journal size a test checks counts its own setter
        // calls and nothing older.
        g_itemDb.valueJournal.clear();
        installGameShell(&shell);
        scriptRecord().clear();
        g_texts.clear();
        script.commands.add("recordText", cmdRecordText, false);
    }
    void TearDown() override
    {
        // The shell is a member of the fixture and is destroyed with it, so the global pointer has
        // to be dropped first.
        installGameShell(nullptr);
        g_itemDb.valueJournal.clear();
        ObjectWorldTest::TearDown();
    }
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    const std::vector<int32_t>& ints() { return scriptRecord().ints; }
    // Parses a text database from the lines.
    void loadText(CTextItemDb& db, const std::string& lines)
    {
        const std::string path = m_temp.path() + "/db.txt";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before it is parsed. Binary mode keeps each "\n" a single byte on every platform.
        std::ofstream(path, std::ios::binary) << lines;
        ASSERT_TRUE(CTextItemDb::parseTextFile(path.c_str(), db));
    }

    platform::test::TempFolder m_temp;
    test::FakeShell shell;
    CScriptIG script;
};

TEST_F(DatabaseFunctionsTest, ReadsAnswerTheCellsAndZeroWhereThereIsNone)
{
    // Row 3, column 13 holds {4, 5, 6}: index 2 reads 6 and index 3, one past the end, reads 0.
    // Column 99 and row 70000 do not exist and read 0 as well, without failing the script.
    ASSERT_TRUE(run("record(idb::getLong(3, 10)); record(idb::getLong(3, 13, 2)); record(idb::getLong(3, 13, 3));"
                    "record(idb::getLong(3, 99)); record(idb::getLong(70000, 10)); record(idb::getValueCnt(3, 13));"
                    "record(idb::containsValue(3, 13, 5)); record(idb::containsValue(3, 13, 8));"
                    "record(idb::getItemCnt()); record(idb::getFloat(3, 11)); recordText(idb::getItemName(3));"
                    "record(idb::getItemName(500));"))
        << script.getError();
    // Twelve calls, of which eleven use record and one recordText. The size is asserted first
    // because the lines below index into the record.
    ASSERT_EQ(ints().size(), 11u);
    // The tenth value is the float, so just the first nine are compared as integers. The 4 is the
    // item count: row 3 is the highest row set, which makes rows 0 to 3.
    EXPECT_EQ(std::vector<int32_t>(ints().begin(), ints().begin() + 9), (std::vector<int32_t>{7, 6, 0, 0, 0, 3, 1, 0, 4}));
    EXPECT_FLOAT_EQ(scriptRecord().floats[9], 1.5f);
    EXPECT_EQ(ints()[10], 0) << "no text for a row that is none";
    EXPECT_EQ(g_texts, (std::vector<std::string>{"T3"}));
}

TEST_F(DatabaseFunctionsTest, SettersConvertToTheCellsKindAndTheNextLevelStartUndoesThem)
{
    // 2.7 becomes 2, so the conversion truncates; rounding would give 3. The 8.0 aimed at sub-cell
    // 0 of the single-value column 10 is refused, otherwise the later read would give 8. Column 99
    // and sub-cell 7 of a three-value cell are refused too, and none of these stops the script.
    ASSERT_TRUE(run("idb::setFloat(3, 10, 2.7); idb::setLong(3, 11, 4); idb::setLong(3, 12, 9);"
                    "idb::setSubCellLong(3, 13, 1, 50); idb::setSubCellFloat(3, 10, 0, 8.0); idb::setLong(3, 99, 1);"
                    "idb::setSubCellLong(3, 13, 7, 1);"
                    "record(idb::getLong(3, 10)); record(idb::getFloat(3, 11)); record(idb::getLong(3, 13, 1));"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints[0], 2) << "an integer cell keeps integers";
    EXPECT_FLOAT_EQ(scriptRecord().floats[1], 4.0f);
    EXPECT_EQ(scriptRecord().ints[2], 50);
    EXPECT_STREQ(g_itemDb.getString(kRow, kText, 0), "tank") << "a text cell is left alone";
    // The integer, the float and the sub-cell were noted; the text and the refused calls were not.
    EXPECT_EQ(g_itemDb.valueJournal.size(), 3u);

    // Undoing the journal brings back the values SetUp loaded: 2 returns to 7, 4.0 to 1.5 and the
    // sub-cell's 50 to 5.
    idbRestoreCellValues();
    EXPECT_EQ(g_itemDb.getLong(kRow, kWhole, 0), 7);
    EXPECT_FLOAT_EQ(g_itemDb.getFloat(kRow, kReal, 0), 1.5f);
    EXPECT_EQ(g_itemDb.getLong(kRow, kList, 1), 5);
}

TEST_F(DatabaseFunctionsTest, TextDatabasesAndTheFeedsTipsInTurn)
{
    // Item 1 is the highest, so the count is 2 with item 0 included. Column 2 holds a, b and c,
    // and index 1 gives "b". Column 5 lies beyond the three declared columns, and its missing text
    // is recorded as 0.
    loadText(g_tdbMisc, "cols;3\nitem;1\n0;sounds\n2;a;b;c\n");
    // The two items hold different numbers of tips, one for "de" and two for "en". The expected
    // texts come from the second, so its two tips alternate.
    loadText(g_tdbFeed, "cols;12\nitem;1\n0;de\n10;Tipp\nitem;2\n0;en\n10;First tip\n11;Second tip\n");
    shell.settings["General/nextTip"] = "-3";
    ASSERT_TRUE(run("record(tdb_misc::getItemCnt()); record(tdb_misc::getValueCnt(1, 2));"
                    "recordText(tdb_misc::getString(1, 2, 1)); record(tdb_misc::getString(1, 5));"
                    "recordText(tdb_feed::getNextTip()); recordText(tdb_feed::getNextTip()); recordText(tdb_feed::getNextTip());"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{2, 3, 0}));
    // A counter below 0 (an edited settings file) still picks a tip: -3 gives the second.
    EXPECT_EQ(g_texts, (std::vector<std::string>{"b", "Second tip", "First tip", "Second tip"}));
    // The counter is written back to the settings as text. After second, first, second it stands
    // at 0, where the first tip is next.
    EXPECT_EQ(shell.settings["General/nextTip"], "0");
    // Both databases are globals and would otherwise carry these items into later tests.
    g_tdbMisc.clear();
    g_tdbFeed.clear();
}

}  // namespace
}  // namespace zq
