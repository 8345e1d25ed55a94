// The script saveables and object sectors: names and claims, the saved form and its damaged
// forms, sector handles checked against the grids and their saved form.
#include <gtest/gtest.h>

#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "scriptif/classes/scriptvarsaveable.h"
#include "scriptif/classes/scriptvarsector.h"
#include "scriptif/engines/scriptsaveables.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"

#include <cstring>
#include <string>
#include <vector>

namespace zq {
namespace {

// Gathers the text handed to the log hook, so that tests can compare messages word for word, or
// check that none came.
std::string g_log;

// The saveables registry is shared by the whole program. It is emptied before and after each test,
// so that a name used in one test is not a duplicate in the next.
class ScriptSaveablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scriptSaveables().clear();
        g_log.clear();
        setLogOutputHook([](const char* text) { g_log += text; });
    }
    void TearDown() override
    {
        // Takes the hook off again, so that log output of later tests no longer lands in g_log.
        setLogOutputHook(nullptr);
        scriptSaveables().clear();
    }
};

TEST_F(ScriptSaveablesTest, ASecondVariableOfANameIsRefusedAndRestoredRecordsAreClaimed)
{
    CScriptVarSaveable first("counter");
    // While a live variable holds the name, a second one is refused: the first keeps the record,
    // the second stays unregistered, and an error is logged.
    CScriptVarSaveable second("counter");
    EXPECT_EQ(g_log, "[E] saveables: multiple definition of savevar: 'counter'\n");
    EXPECT_TRUE(scriptSaveables().isRegistered(&first));
    EXPECT_FALSE(scriptSaveables().isRegistered(&second));
    EXPECT_FALSE(first.loadStored()) << "nothing stored";

    first.setValue(11);
    _datastream stream(256);
    scriptSaveables().save(stream);
    std::vector<CScriptSaveables::Saved> saved;
    ASSERT_TRUE(CScriptSaveables::parse(stream.getData(), size_t(stream.getSize()), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "counter");
    EXPECT_EQ(saved[0].value, 11);
    // Replaces the records with those of the save, bound to no variable yet. That is why first,
    // though still alive, is no longer registered.
    scriptSaveables().restore(saved);
    EXPECT_FALSE(scriptSaveables().isRegistered(&first)) << "a load empties the registry";
    EXPECT_TRUE(scriptSaveables().restoredFlag(std::string("counter")));

    g_log.clear();
    // Constructing a variable with a restored name binds it to that record. The saved 11 reaches
    // the variable through loadStored().
    CScriptVarSaveable claimer("counter");
    EXPECT_TRUE(claimer.loadStored());
    EXPECT_EQ(claimer.getValue(), 11);
    // Unlike the fresh name at the start, a restored one may be taken over: the newest variable
    // gets the record, the earlier one loses it, and no error is logged.
    CScriptVarSaveable another("counter");
    EXPECT_TRUE(scriptSaveables().isRegistered(&another)) << "a restored record is bound to the newest variable";
    EXPECT_FALSE(scriptSaveables().isRegistered(&claimer));
    EXPECT_EQ(g_log, "");
}

TEST_F(ScriptSaveablesTest, DestroyingAVariableRemovesItsRecordOnly)
{
    auto gone = std::make_unique<CScriptVarSaveable>("gone");
    CScriptVarSaveable stays("stays");
    // Null is accepted and removes nothing.
    scriptSaveables().unregisterVar(nullptr);
    gone.reset();
    ASSERT_EQ(scriptSaveables().records().size(), 1u);
    EXPECT_EQ(scriptSaveables().records()[0].name, "stays");
    EXPECT_TRUE(scriptSaveables().isRegistered(&stays));
}

TEST_F(ScriptSaveablesTest, LongNamesAreCutToTheBuffer)
{
    const std::string longName(3000, 'n');
    CScriptVarSaveable variable(longName.c_str());
    ASSERT_EQ(scriptSaveables().records().size(), 1u);
    // One less than the buffer, because the closing zero needs the last place.
    EXPECT_EQ(scriptSaveables().records()[0].name.size(), CScriptSaveables::kNameBufferSize - 1);
    _datastream stream(4096);
    scriptSaveables().save(stream);
    std::vector<CScriptSaveables::Saved> saved;
    // The cut name must still load. With its zero it takes kNameBufferSize bytes, and parse()
    // refuses names above 1,024, so a larger buffer would write saves that cannot be read back.
    EXPECT_TRUE(CScriptSaveables::parse(stream.getData(), size_t(stream.getSize()), saved));
}

// The saved form: count, then per record value, name length with its zero, name.
std::vector<uint8_t> savedForm(int32_t count, const std::vector<std::pair<int32_t, std::string>>& records)
{
    // Four bytes for the count, then eight per record for value and name length, plus the name.
    // One record with the name "a" and its zero gives 4 + 8 + 2 = 14 bytes.
    size_t size = 4;
    for (const auto& record : records)
        size += 8 + record.second.size();
    std::vector<uint8_t> bytes(size);
    size_t at = 0;
    const auto put = [&bytes, &at](const void* from, size_t length) {
        std::memcpy(bytes.data() + at, from, length);
        at += length;
    };
    // Fills the value field of every record. The cases below do not look at it.
    const int32_t recordType = 7;
    put(&count, 4);
    for (const auto& [length, name] : records) {
        put(&recordType, 4);
        // The length is written as the caller gave it, not taken from the name, so a case can
        // claim 9 bytes and supply 2.
        put(&length, 4);
        put(name.data(), name.size());
    }
    return bytes;
}

TEST_F(ScriptSaveablesTest, DamagedSavedFormsAreRefusedWhole)
{
    // 1,023 letters and the zero make exactly the 1,024 bytes allowed. The next name is one byte
    // over.
    const std::string name1024 = std::string(1023, 'a') + '\0';
    const std::string name1025 = std::string(1024, 'a') + '\0';
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"empty registry", savedForm(0, {}), true},
        {"one record", savedForm(1, {{2, std::string("a\0", 2)}}), true},
        {"a name of 1,024 bytes", savedForm(1, {{1024, name1024}}), true},
        {"a name above 1,024 bytes", savedForm(1, {{1025, name1025}}), false},
        {"no count", {}, false},
        {"negative count", savedForm(-1, {}), false},
        {"count beyond the bytes", savedForm(2, {{2, std::string("a\0", 2)}}), false},
        {"name length 0", savedForm(1, {{0, ""}}), false},
        {"name beyond the bytes", savedForm(1, {{9, std::string("a\0", 2)}}), false},
        {"name without its zero", savedForm(1, {{2, "ab"}}), false},
        {"negative name length", savedForm(1, {{-3, std::string("a\0", 2)}}), false},
    };
    for (const auto& c : cases) {
        // Starts with one entry, so a refused form that had already stored some records, or
        // emptied the list, would show in the size. In the case without a count the data pointer
        // may be null, so parse() has to check the size before it reads.
        std::vector<CScriptSaveables::Saved> saved{{"before", 1}};
        EXPECT_EQ(CScriptSaveables::parse(c.bytes.data(), c.bytes.size(), saved), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(saved.size(), 1u) << c.what << ": nothing taken";
        }
    }
}

// The grids must be large enough to have column 5 and row 2, and small enough that column 99 and
// row 99 lie outside, as the tests below use both.
class ObjectSectorTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable().set(2, 1, {100}).load();
        world().setUpPools();
        world().createSectorGrids(2048, 1024);
    }
};

TEST_F(ObjectSectorTest, HandlesNameCellsOfTheGridsAndForgedOnesNameNothing)
{
    // The arguments are party, column and row. A handle of 0 stands for no sector.
    const int32_t handle = sectorToHandle(3, 5, 2);
    ASSERT_NE(handle, 0);
    const SectorHandleCell cell = sectorFromHandle(handle);
    ASSERT_TRUE(cell.cell);
    EXPECT_EQ(cell.party, 3);
    EXPECT_EQ(cell.cell->column(), 5);
    EXPECT_EQ(cell.cell->row(), 2);
    for (int32_t party : {-1, 9, 65535})
        EXPECT_EQ(sectorToHandle(party, 1, 1), 0) << party;
    const CPartyObjectSectors* grid = world().partySectors(1);
    ASSERT_TRUE(grid && grid->columns() > 5 && grid->rows() > 2);
    // The last cell is valid and one step further is not. Column and row are tested apart, so a
    // column past the end cannot pass as a cell of the next row.
    EXPECT_NE(sectorToHandle(1, grid->columns() - 1, grid->rows() - 1), 0);
    EXPECT_EQ(sectorToHandle(1, grid->columns(), 0), 0) << "outside the grid's columns";
    EXPECT_EQ(sectorToHandle(1, 0, grid->rows()), 0) << "outside the grid's rows";
    // A handle is a plain integer and can hold any value, so it is checked against the grids
    // before a cell is given out.
    for (int32_t forged : {0, -1, 1, 0x0A000000, 0x02000FFF, INT32_MIN, 0x7FFFFFFF})
        EXPECT_EQ(sectorFromHandle(forged).cell, nullptr) << forged;
    // The same handle worked above. It has to be resolved anew at each use, since the cell it
    // named can go away with the grids.
    world().clearSectorGrids();
    EXPECT_EQ(sectorFromHandle(handle).cell, nullptr) << "the grids were made anew";
}

TEST_F(ObjectSectorTest, SavedFormRoundTripsAndBadFormsLoadAsNoSector)
{
    CScriptVarSector sector;
    sector.setValue(sectorToHandle(3, 5, 2));
    _datastream stream(64);
    ASSERT_TRUE(sector.save(stream));
    EXPECT_EQ(stream.getSize(), CScriptVarSector::kSavedSize);
    stream.rewind();
    CScriptVarSector loaded;
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(loaded.getValue(), sector.getValue());
    // X is the column and Y the row. Both can be read but not set, as the refused setMemberValue()
    // shows.
    EXPECT_EQ(loaded.getMemberValue(CScriptVarSector::M_X), 5);
    EXPECT_EQ(loaded.getMemberValue(CScriptVarSector::M_Y), 2);
    EXPECT_FALSE(loaded.setMemberValue(CScriptVarSector::M_X, 1));

    // In order: the form of an empty sector, two grid numbers without a grid, a column outside the
    // grid and a row outside it.
    const struct {
        int32_t column, row;
        int16_t grid;
    } none[] = {{-1, -1, -1}, {5, 2, 9}, {5, 2, -1}, {99, 2, 3}, {5, 99, 3}};
    for (const auto& c : none) {
        _datastream bad(64);
        bad << c.column << c.row << c.grid;
        bad.rewind();
        CScriptVarSector v;
        // Given a valid handle first, so the 0 afterwards proves that load() cleared the old
        // value. It still answers true, because the bytes were all there and only their content
        // named no cell.
        v.setValue(sector.getValue());
        ASSERT_TRUE(v.load(bad));
        EXPECT_EQ(v.getValue(), 0) << c.column << "," << c.row << "," << c.grid;
        EXPECT_EQ(v.cell(), nullptr);
    }
    _datastream shortForm(64);
    // 4 + 4 + 1 = 9 bytes, one short of the saved form, whose grid number takes two. Here load()
    // itself fails.
    shortForm << int32_t(5) << int32_t(2) << uint8_t(3);
    shortForm.rewind();
    CScriptVarSector v;
    EXPECT_FALSE(v.load(shortForm)) << "shorter than 10 bytes";
    CScriptVarSector empty;
    _datastream noSector(64);
    ASSERT_TRUE(empty.save(noSector));
    noSector.rewind();
    // An empty sector is saved with -1 for column and row, which matches the first of the forms
    // above that load as no sector.
    EXPECT_EQ(noSector.readLong(), -1);
    EXPECT_EQ(noSector.readLong(), -1);
}

}  // namespace
}  // namespace zq
