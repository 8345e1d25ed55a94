/*
 * Builds item database files in memory or in a temporary folder with CItemDbWriter, loads them
 * into a CItemDb and checks what the getters answer. A read names an item, a property and a value
 * index; the item's class maps the property to a cell, and the cell converts its value to the type
 * asked for. Random cells, scaled parameters and ranges depend on outside sources, which the tests
 * replace by fixed ones. Damaged input must leave the previously loaded contents in place.
 */
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/tests/raisecapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zq {
namespace {

using Cell = CIdbWriterCell;

// Answers the values of a fixed list in turn, so random draws are known.
struct ScriptedRandom : CRandom {
    std::vector<int32_t> values;
    size_t next_ = 0;
    // The list starts over at its end, so a test may draw more often than it has values; an empty
    // list draws 0.
    int32_t next() override { return values.empty() ? 0 : values[next_++ % values.size()]; }
};

// Installs its own generator for the length of a scope. The destructor sets null rather than the
// generator that was there before, so two of these should not overlap.
struct ScopedRandom {
    explicit ScopedRandom(std::vector<int32_t> values)
    {
        generator.values = std::move(values);
        setRandom(&generator);
    }
    ~ScopedRandom() { setRandom(nullptr); }
    ScriptedRandom generator;
};

struct TempDir {
    std::string file(const char* name) const { return (std::filesystem::path(folder.path()) / name).string(); }
    platform::test::TempFolder folder;
};

// Properties: 0 "name", 1 "hp", 2 "speed", 3 "list", 4 "param", 5 "random".
// Class 0 carries every property; class 1 only "hp" and "name" (in that cell order).
CItemDbWriter sampleWriter()
{
    CItemDbWriter w;
    w.propertyNames = {"name", "hp", "speed", "list", "param", "random"};
    w.addClass({0, 1, 2, 3, 4, 5});
    w.addClass({1, 0});
    w.addItem("tank", 0,
              {Cell::makeText("Tank"), Cell::makeLong(250), Cell::makeFloat(1.5f),
               Cell::makeList({Cell::makeLong(7), Cell::makeFloat(2.75f), Cell::makeText("x"),
                               Cell::makeList({Cell::makeLong(10), Cell::makeLong(20)})}),
               Cell::makeParameterLong(3, 1.0f, 1.0f), Cell::makeRandom({4, 5, 6})});
    w.addItem("wall", 1, {Cell::makeLong(-9), Cell::makeText("Wall")});
    // This item has a class but no cells, which makes it the sample's case of an item that exists
    // in the file and still counts as absent.
    w.addItem("empty", 1, {});
    return w;
}

CItemDb& loadSample(CItemDb& db)
{
    // The check below is EXPECT_TRUE because the ASSERT macros return without a value and cannot
    // stand in a function that returns a reference.
    const std::vector<uint8_t> bytes = sampleWriter().build();
    EXPECT_TRUE(db.readBytes(bytes.data(), bytes.size()));
    return db;
}

TEST(ItemDb, ReadsEveryCellTypeFromGeneratedFile)
{
    TempDir dir;
    CItemDbWriter w = sampleWriter();
    w.addItem("params", 0,
              {Cell::makeText("P"), Cell::makeLong(0), Cell::makeFloat(0.0f), Cell::makeList({}),
               Cell::makeParameterFloat(4, 2.0f, 2.0f), Cell::makeRandom({11, 12}, true)});
    ASSERT_TRUE(w.writeFile(dir.file("bmdb.idb").c_str()));

    CItemDb db;
    // Sources are functions that turn a parameter number into its current value; they may be set
    // before the file is read and are asked when a cell is read.
    db.longParameterSource = [](int16_t id) { return id * 100; };
    db.floatParameterSource = [](int16_t id) { return id * 0.5f; };
    db.choiceSource = [] { return 7u; };
    ASSERT_TRUE(db.readFile(dir.file("bmdb.idb").c_str()));
    EXPECT_STREQ(db.fileName.c_str(), dir.file("bmdb.idb").c_str());

    EXPECT_EQ(db.propertyCount, 6);
    EXPECT_EQ(db.itemCount, 4);
    ASSERT_EQ(db.itemNames.size(), 4u);
    EXPECT_STREQ(db.itemNames[1].c_str(), "wall");
    ASSERT_EQ(db.propertyNames.size(), 6u);
    EXPECT_STREQ(db.propertyNames[5].c_str(), "random");
    EXPECT_EQ(db.columnMaps.size(), 2u);

    EXPECT_STREQ(db.getString(0, 0, 0), "Tank");
    EXPECT_EQ(db.getLong(0, 1, 0), 250);
    // Getters convert between number types: the long 250 reads as 250.0, and the float 1.5 reads
    // as the long 1 because the fraction is cut off.
    EXPECT_FLOAT_EQ(db.getFloat(0, 1, 0), 250.0f);
    EXPECT_FLOAT_EQ(db.getFloat(0, 2, 0), 1.5f);
    EXPECT_EQ(db.getLong(0, 2, 0), 1);
    EXPECT_EQ(db.getLong(0, 4, 0), 300);         // parameter 3, not scaled
    EXPECT_FLOAT_EQ(db.getFloat(3, 4, 0), 4.0f);  // parameter 4 (2.0) scaled by 2
    EXPECT_EQ(db.getLong(3, 5, 0), 12);           // choice 7 mod 2 = 1
    // The class map puts "hp" first for class 1.
    EXPECT_EQ(db.getLong(1, 1, 0), -9);
    EXPECT_STREQ(db.getString(1, 0, 0), "Wall");

    // These are the numbers getType answers, which differ from the type bytes in the file: a text
    // is 3 here and 2 in the file, a list 6 here and 3 there. The entry for property 4 is that of
    // a long parameter, but item 3 holds a float parameter, hence the exception for 5.
    const int16_t expectedTypes[] = {3, 1, 2, 6, 4, 7};
    for (int16_t p = 0; p < 6; ++p)
        EXPECT_EQ(db.getCell(3, p)->getType(), p == 4 ? 5 : expectedTypes[p]) << p;
    EXPECT_EQ(db.getCell(0, 5)->getType(), 7);
}

TEST(ItemDb, AbsentItemsPropertiesAndValuesAnswerDefaults)
{
    CItemDb db;
    loadSample(db);
    struct Case {
        int16_t item;
        int16_t property;
        int16_t n;
    };
    // The sample has three items, so index 3 is the first one past the end. Each row fails at a
    // different stage of the lookup, and the getters must give the same defaults for all of them.
    const Case absent[] = {
        {-1, 1, 0}, {4, 1, 0}, {3, 1, 0}, {500, 1, 0},  // no such item, item == slots, beyond
        {2, 1, 0},                                      // item without cells
        {1, 2, 0},                                      // property unmapped for the class
        {0, 1, 1}, {0, 1, -1},                          // value index beyond a single value
        {0, -1, 0}, {0, 6, 0}, {0, 1000, 0},            // property out of range
    };
    for (const Case& c : absent) {
        SCOPED_TRACE(testing::Message() << c.item << "/" << c.property << "/" << c.n);
        EXPECT_EQ(db.getLong(c.item, c.property, c.n), 0);
        EXPECT_FLOAT_EQ(db.getFloat(c.item, c.property, c.n), 0.0f);
        EXPECT_EQ(db.getString(c.item, c.property, c.n), nullptr);
        EXPECT_STREQ(db.getStringOrEmpty(c.item, c.property, c.n), "");
        // Not found is -1, because 0 would be a valid position.
        EXPECT_EQ(db.findLong(c.item, c.property, 12345), -1);
        EXPECT_EQ(db.getSubSubCell(c.item, c.property, 0, 0), nullptr);
    }
    // Class 1 maps "hp" and "name" alone, so there is no slot for property 2 that a cell could be
    // put in.
    EXPECT_EQ(db.cellSlot(1, 2), nullptr);
    EXPECT_EQ(db.getCount(2, 1), 0);
    EXPECT_FALSE(db.hasItem(2));
    EXPECT_FALSE(db.hasItem(-1));
    EXPECT_FALSE(db.hasItem(3));
    EXPECT_TRUE(db.hasItem(0));

    // An item whose class index has no column map answers absent too.
    db.items[1]->classIndex = 9;
    EXPECT_EQ(db.getLong(1, 1, 0), 0);
}

TEST(ItemDb, RowTableFillsTheGapsWithEmptyItems)
{
    // A writer that already holds a class and an item, then a table with rows 1 and 3, up to row 5.
    CItemDbWriter writer;
    writer.propertyNames.assign(2, "");
    // addClass answers the index of the new class, which addItem takes directly.
    writer.addItem("FIRST", writer.addClass({1}), {CIdbWriterCell::makeLong(5)});
    CItemDbWriter::Rows rows;
    // The first key is the row and the second the property. Property 7 lies beyond the two names
    // declared so far and makes the property list grow to eight.
    rows[1][7] = CIdbWriterCell::makeLong(70);
    rows[1][0] = CIdbWriterCell::makeList({CIdbWriterCell::makeLong(2), CIdbWriterCell::makeLong(3)});
    rows[3][2] = CIdbWriterCell::makeFloat(0.5f);
    writer.addRows(rows, 5);
    const std::vector<uint8_t> bytes = writer.build();
    CItemDb db;
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));

    EXPECT_EQ(db.propertyCount, 8);                 // grown to the highest property
    EXPECT_EQ(db.itemCount, 7);                     // the earlier item and rows 0 to 5
    EXPECT_EQ(db.getLong(0, 1, 0), 5);              // the earlier item's class still maps
    // The first class was added before the property list grew; its map must still cover the new
    // properties, as unmapped.
    EXPECT_EQ(db.getLong(0, 7, 0), 0);
    EXPECT_EQ(db.getLong(2, 7, 0), 70);             // table row 1 is item 2
    EXPECT_EQ(db.getLong(2, 0, 1), 3);
    EXPECT_FLOAT_EQ(db.getFloat(4, 2, 0), 0.5f);
    // Table row r becomes item r + 1 here, so these are rows 0, 2, 4 and 5, the ones without
    // values.
    for (int16_t item : {1, 3, 5, 6})
        EXPECT_FALSE(db.hasItem(item)) << item;
    // A filled row is named after its row number, a gap has an empty name.
    EXPECT_STREQ(db.itemNames[2].text(), "T1");
    EXPECT_STREQ(db.itemNames[3].text(), "");
}

TEST(ItemDb, MultiValueCellsNest)
{
    CItemDb db;
    loadSample(db);
    // The list holds 7, 2.75, "x" and the inner list (10, 20); the inner list counts as one value.
    EXPECT_EQ(db.getCount(0, 3), 4);
    EXPECT_EQ(db.getLong(0, 3, 0), 7);
    EXPECT_FLOAT_EQ(db.getFloat(0, 3, 1), 2.75f);
    EXPECT_EQ(db.getLong(0, 3, 1), 2);
    EXPECT_STREQ(db.getString(0, 3, 2), "x");
    EXPECT_EQ(db.getLong(0, 3, 4), 0);
    EXPECT_EQ(db.getLong(0, 3, -1), 0);
    EXPECT_EQ(db.getSubCell(0, 3, 4), nullptr);
    EXPECT_TRUE(db.getCell(0, 3)->isMultiValue());
    EXPECT_TRUE(db.getCell(0, 3)->containsLong(7));
    EXPECT_TRUE(db.getCell(0, 3)->containsFloat(2.75f));
    EXPECT_TRUE(db.getCell(0, 3)->containsLong(2));  // the float 2.75 truncated
    EXPECT_TRUE(db.getCell(0, 3)->containsLong(20));  // a nested list contains its values
    EXPECT_FALSE(db.getCell(0, 3)->containsLong(30));
    EXPECT_EQ(db.findLong(0, 3, 7), 0);
    // The answer is the position of the value, and the comparison uses the truncated long: 2.75 at
    // position 1 matches 2.
    EXPECT_EQ(db.findLong(0, 3, 2), 1);
    // The indexes go down one level at a time: value 3 of the cell is the inner list, its value 0
    // is the long 10, and the last index picks the value within that long.
    EXPECT_EQ(db.getSubSubLong(0, 3, 3, 0, 0), 10);
    EXPECT_EQ(db.getSubSubLong(0, 3, 0, 0, 0), 0);  // a long has no sub-cells
    EXPECT_EQ(db.getSubCell(0, 3, 3)->getLong(1), 20);
    EXPECT_EQ(db.getSubSubCell(0, 3, 3, 1)->getLong(0), 20);
    EXPECT_EQ(db.getLongAt2D(0, 3, 0, 0, 2), 7);
    // The last argument is the row width: row 1, column 0 is value 1 × 2 + 0 = 2, the text "x".
    // Row 5 would be value 10, past the end, and answers the empty text.
    EXPECT_STREQ(db.getStringAt2D(0, 3, 1, 0, 2), "x");
    EXPECT_STREQ(db.getStringAt2D(0, 3, 5, 0, 2), "");

    // Deleting a value leaves an empty slot; reads of it answer the defaults.
    db.deleteValue(0, 3, 0);
    // The count stays 4 because the later values must keep their positions.
    EXPECT_EQ(db.getCount(0, 3), 4);
    EXPECT_EQ(db.getLong(0, 3, 0), 0);
    EXPECT_EQ(db.getSubCell(0, 3, 0), nullptr);
    EXPECT_FALSE(db.getCell(0, 3)->containsLong(7));
    // On success the database takes over the new cell. When setCell answers false, the caller
    // still owns it and has to delete it, as below.
    EXPECT_TRUE(db.setCell(0, 3, 0, new CIDbCellLong(70)));
    EXPECT_EQ(db.getLong(0, 3, 0), 70);
    auto* outside = new CIDbCellLong(1);
    EXPECT_FALSE(db.setCell(0, 3, 9, outside));
    delete outside;

    // A single cell is deleted with deleteValue, then a new one takes its slot.
    db.deleteValue(0, 1, 0);
    EXPECT_EQ(db.getCell(0, 1), nullptr);
    EXPECT_TRUE(db.setCell(0, 1, 0, new CIDbCellLong(99)));
    EXPECT_EQ(db.getLong(0, 1, 0), 99);
    auto* unmapped = new CIDbCellLong(1);
    EXPECT_FALSE(db.setCell(1, 2, 0, unmapped));
    delete unmapped;
}

TEST(ItemDb, ParameterCells)
{
    CItemDbWriter w;
    w.propertyNames = {"a", "b", "c", "d", "e"};
    w.addClass({0, 1, 2, 3, 4});
    // The arguments are the parameter number and the low and high factor. Equal factors scale by a
    // fixed amount, different ones by a random amount between them.
    w.addItem("p", 0,
              {Cell::makeParameterLong(1, 1.0f, 1.0f), Cell::makeParameterLong(1, 2.0f, 2.0f),
               Cell::makeParameterLong(1, 1.0f, 3.0f), Cell::makeParameterFloat(2, 0.5f, 0.5f),
               Cell::makeParameterFloat(2, 1.0f, 3.0f)});
    const auto bytes = w.build();
    CItemDb db;
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));

    // Without sources every parameter reads 0.
    EXPECT_EQ(db.getLong(0, 0, 0), 0);
    EXPECT_FLOAT_EQ(db.getFloat(0, 3, 0), 0.0f);

    db.longParameterSource = [](int16_t id) { return id == 1 ? 21 : -1; };
    db.floatParameterSource = [](int16_t id) { return id == 2 ? 5.0f : -1.0f; };
    EXPECT_EQ(db.getLong(0, 0, 0), 21);
    EXPECT_EQ(db.getLong(0, 0, 1), 0);
    // The source answers 21 for parameter 1, and the fixed factor 2 makes it 42.
    EXPECT_EQ(db.getLong(0, 1, 0), 42);
    EXPECT_FLOAT_EQ(db.getFloat(0, 1, 0), 42.0f);
    EXPECT_TRUE(db.getCell(0, 1)->containsLong(42));
    EXPECT_FLOAT_EQ(db.getFloat(0, 3, 0), 2.5f);
    // Scaling comes before the conversion: 5 × 0.5 = 2.5, which is then cut to 2.
    EXPECT_EQ(db.getLong(0, 3, 0), 2);
    EXPECT_TRUE(db.getCell(0, 3)->containsFloat(2.5f));

    // Scaled between low and high: low + (rand() mod 1000) / 999 × (high − low), drawn per read.
    ScopedRandom random({0, 999, 1499});
    EXPECT_EQ(db.getLong(0, 2, 0), 21);      // factor 1
    EXPECT_EQ(db.getLong(0, 2, 0), 63);      // factor 3
    EXPECT_EQ(db.getLong(0, 2, 0), 41);      // 499: factor 1.998… × 21 = 41.96, truncated
    // The three scripted values are used up and start over: 0 gives factor 1 and 5 × 1 = 5, then
    // 999 gives factor 3 and 5 × 3 = 15. This holds because each of these reads draws one number.
    EXPECT_FLOAT_EQ(db.getFloat(0, 4, 0), 5.0f);
    EXPECT_FLOAT_EQ(db.getFloat(0, 4, 0), 15.0f);
}

TEST(ItemDb, RandomCells)
{
    CItemDbWriter w;
    w.propertyNames = {"rand", "source", "none", "sourceless"};
    w.addClass({0, 1, 2, 3});
    w.addItem("r", 0,
              {Cell::makeRandom({4, 5, 6}), Cell::makeRandom({4, 5, 6}, true), Cell::makeRandom({}),
               Cell::makeRandom({}, true)});
    const auto bytes = w.build();
    CItemDb db;
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));

    // Three choices take the draw modulo 3: 0 picks 4, and both 4 and 32767 leave 1 and pick 5.
    ScopedRandom random({0, 4, 32767});
    EXPECT_EQ(db.getLong(0, 0, 0), 4);
    EXPECT_EQ(db.getLong(0, 0, 5), 5);  // the value index is ignored
    EXPECT_EQ(db.getLong(0, 0, -3), 5);  // 32767 mod 3 = 1
    EXPECT_EQ(db.getCount(0, 0), 1);
    // The choices are not contents: asking for 4 answers false although 4 can be drawn.
    EXPECT_FALSE(db.getCell(0, 0)->containsLong(4));

    // Read as a signed number the same bits are −1, and −1 % 3 is −1 in C++, an index in front of
    // the first choice.
    db.choiceSource = [] { return 0xffffffffu; };  // taken unsigned: 4294967295 mod 3 = 0
    EXPECT_EQ(db.getLong(0, 1, 0), 4);
    EXPECT_FLOAT_EQ(db.getFloat(0, 1, 0), 4.0f);
    // Unlike the cell above that draws from the generator, a cell that uses the source respects
    // the value index, so index 1 answers 0.
    EXPECT_FLOAT_EQ(db.getFloat(0, 1, 1), 0.0f);

    // Without choices a random cell answers 0.
    EXPECT_EQ(db.getLong(0, 2, 0), 0);
    // The choice source is set at this point, so the empty list has to be caught before the modulo
    // by its size.
    EXPECT_EQ(db.getLong(0, 3, 0), 0);
}

TEST(ItemDb, RangeReads)
{
    CItemDbWriter w;
    w.propertyNames = {"range", "same", "single", "frange"};
    w.addClass({0, 1, 2, 3});
    w.addItem("r", 0,
              {Cell::makeList({Cell::makeLong(10), Cell::makeLong(20)}),
               Cell::makeList({Cell::makeLong(10), Cell::makeLong(10)}), Cell::makeLong(33),
               Cell::makeList({Cell::makeFloat(1.0f), Cell::makeFloat(2.0f)})});
    const auto bytes = w.build();
    CItemDb db;
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));

    CRandom generator(5);
    setRandom(&generator);
    for (int i = 0; i < 200; ++i) {
        const int32_t value = CIDbCell::getRandomLong(db.getCell(0, 0));
        ASSERT_GE(value, 10);
        // A long range leaves out its upper end, so (10, 20) gives 10 to 19, while a float range
        // can reach both ends.
        ASSERT_LE(value, 19);
        const float f = CIDbCell::getRandomFloat(db.getCell(0, 3));
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    // The generator is a local object, so the global pointer is taken back once the loop is done
    // with it.
    setRandom(nullptr);
    // Equal bounds leave a span of 0, which must not be used as a divisor; the lower bound is the
    // answer.
    EXPECT_EQ(CIDbCell::getRandomLong(db.getCell(0, 1)), 10);
    EXPECT_EQ(CIDbCell::getRandomLong(db.getCell(0, 2)), 33);
    EXPECT_FLOAT_EQ(CIDbCell::getRandomFloat(db.getCell(0, 2)), 33.0f);
    EXPECT_EQ(CIDbCell::getRandomLong(nullptr), 0);

    ScopedRandom fixed({999, 7});
    // 999 is the top of the scale and gives 1 + 999 / 999 × 1 = 2. The long read then takes 7 and
    // gives 10 + 7 mod 10 = 17, so the order of these two reads matters.
    EXPECT_FLOAT_EQ(CIDbCell::getRandomFloat(db.getCell(0, 3)), 2.0f);
    EXPECT_EQ(CIDbCell::getRandomLong(db.getCell(0, 0)), 17);
}

TEST(ItemDb, JournalRestoresOldestValue)
{
    CItemDb db;
    loadSample(db);
    // The journal works on cell pointers, and the concrete type is needed here to change the value
    // directly.
    auto* hp = dynamic_cast<CIDbCellLong*>(db.getCell(0, 1));
    auto* speed = dynamic_cast<CIDbCellFloat*>(db.getCell(0, 2));
    ASSERT_TRUE(hp && speed);

    // A backup has to come before the change, since it records the value the cell holds at that
    // moment.
    db.backupCellValue(hp);
    hp->value = 300;
    // This adds a second entry for the same cell, with 300. Restoring must still end at 250, so
    // the oldest entry has the last word.
    db.backupCellValue(hp);
    hp->value = 400;
    db.backupCellValue(speed);
    speed->value = 9.0f;
    db.backupCellValue(db.getCell(0, 0));  // text cells are not journalled
    // Two entries for hp and one for speed; the text cell added none.
    EXPECT_EQ(db.valueJournal.size(), 3u);

    db.restoreCellValues();
    EXPECT_EQ(db.getLong(0, 1, 0), 250);
    EXPECT_FLOAT_EQ(db.getFloat(0, 2, 0), 1.5f);
    EXPECT_TRUE(db.valueJournal.empty());

    // A journalled cell that is deleted afterwards is forgotten, not written to.
    db.backupCellValue(hp);
    // Cells inside a list can be journalled as well, and deleting one must also remove its entry,
    // or restoring would write to freed memory.
    db.backupCellValue(db.getSubCell(0, 3, 0));
    db.deleteValue(0, 1, 0);
    db.deleteValue(0, 3, 0);
    EXPECT_TRUE(db.valueJournal.empty());
    db.restoreCellValues();
}

TEST(ItemDb, GlobalHelpers)
{
    CItemDbWriter w;
    // The helpers use fixed property numbers up to 505, so 506 properties are needed for the last
    // of them to exist.
    for (int i = 0; i < 506; ++i)
        w.propertyNames.push_back(std::string("p").append(std::to_string(i)));
    // The item's cells below follow this order: cell 0 is property 505, cell 1 is 162, cell 2 is
    // 126 and cell 3 is 40.
    w.addClass({505, 162, 126, 40});
    std::vector<Cell> texts;
    for (int i = 0; i < 11; ++i)
        texts.push_back(Cell::makeText(std::string("t").append(std::to_string(i))));
    std::vector<Cell> sub;
    // Pair i holds the long i × 10 and the float i + 0.5, so an expected value shows which pair
    // was read.
    for (int i = 0; i < 5; ++i)
        sub.push_back(Cell::makeList({Cell::makeLong(i * 10), Cell::makeFloat(i + 0.5f)}));
    w.addItem("x", 0,
              {Cell::makeList({Cell::makeLong(3), Cell::makeLong(4)}), Cell::makeList(std::move(texts)),
               Cell::makeList({Cell::makeLong(8), Cell::makeLong(1), Cell::makeLong(9), Cell::makeLong(2),
                               Cell::makeLong(9)}),
               Cell::makeList(std::move(sub))});
    const auto bytes = w.build();
    ASSERT_TRUE(g_itemDb.readBytes(bytes.data(), bytes.size()));

    EXPECT_EQ(idbGetRandomLongCol505(0), 3);  // range 3 … 3 of a list (3, 4)
    // The eleven texts end with "t10"; index 2 lands on that last one and index 3 past the end.
    EXPECT_STREQ(idbGetStringCol162(0, 2), "t10");
    EXPECT_EQ(idbGetStringCol162(0, 3), nullptr);
    // The list is 8, 1, 9, 2, 9 and is searched at positions 0, 2 and 4. The first 9 is at
    // position 2, which is pair 1; the later one at position 4 does not count.
    EXPECT_EQ(idbFindPairIndex(0, 9), 1);
    EXPECT_EQ(idbFindPairIndex(0, 1), -1);  // odd positions are not searched
    EXPECT_EQ(idbFindPairIndex(0, 2), -1);
    // Pair 2 starts with the long 2 × 10 = 20, and the float of pair 3 is 3.5.
    EXPECT_EQ(idbGetSubLong2(0, 40, 0), 20);
    EXPECT_FLOAT_EQ(idbGetSubFloat3(0, 40, 1), 3.5f);
    EXPECT_FLOAT_EQ(idbGetSubRandomFloat(0, 40, 9), 0.0f);
    // Item 1 does not exist here, and neither do items 5 and 7 below; the helpers answer 0 instead
    // of failing.
    EXPECT_EQ(idbGetSubRandomLong4(1, 40), 0);
    EXPECT_EQ(idbGetRandomLongCol505(5), 0);
    EXPECT_FLOAT_EQ(idbGetRandomFloat(0, 7), 0.0f);

    auto* cell = dynamic_cast<CIDbCellLong*>(g_itemDb.getSubCell(0, 505, 0));
    ASSERT_NE(cell, nullptr);
    idbBackupCellValue(cell);
    cell->value = 77;
    idbRestoreCellValues();
    EXPECT_EQ(cell->value, 3);

    idbSetSources(g_itemDb, [](int16_t) { return 1; }, [](int16_t) { return 1.0f; }, [] { return 1u; });
    EXPECT_TRUE(g_itemDb.longParameterSource && g_itemDb.floatParameterSource && g_itemDb.choiceSource);
    // g_itemDb is global and outlives this test, so its contents and its sources are both removed
    // for whatever runs next.
    g_itemDb.clear();
    idbSetSources(g_itemDb, nullptr, nullptr, nullptr);
}

TEST(ItemDb, StringCellsAndFirstNumber)
{
    CItemDb db;
    // A database that has read nothing answers 0.
    EXPECT_EQ(db.getFirstNumber(), 0);
    CItemDbWriter w;
    w.propertyNames = {"version", "unset"};
    w.addClass({0, 1});
    w.addItem("v", 0, {Cell::makeText("70123"), Cell::makeText("")});
    const auto bytes = w.build();
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));
    // The text is read as a number and cut to 16 bits: 70123 − 65536 = 4587.
    EXPECT_EQ(db.getFirstNumber(), static_cast<int16_t>(70123));

    // A text cell whose text was never set reads as null, and as the empty text on request.
    db.deleteValue(0, 1, 0);
    ASSERT_TRUE(db.setCell(0, 1, 0, new CIDbCellString()));
    EXPECT_EQ(db.getString(0, 1, 0), nullptr);
    EXPECT_STREQ(db.getStringOrEmpty(0, 1, 0), "");
}

TEST(ItemDb, DamagedFilesAreRefusedAndKeepContents)
{
    CItemDb db;
    loadSample(db);
    const std::vector<uint8_t> good = sampleWriter().build();

    // Every truncation of a good file is refused.
    for (size_t length = 0; length < good.size(); ++length) {
        ASSERT_FALSE(db.readBytes(good.data(), length)) << length;
    }
    EXPECT_STREQ(db.getString(0, 0, 0), "Tank");

    struct Case {
        const char* what;
        Cell cell;
    };
    // The raw bytes start with the cell's type, and counts and lengths are 16 bits with the low
    // byte first: 0x10, 0x00 promises 16 bytes of text where one letter follows, and 0xff, 0xff is
    // a count of −1. The long text has 16384 letters plus its zero, one byte over the limit.
    const Case cases[] = {
        {"type byte 8", Cell::makeRaw({8, 0, 0, 0, 0})},
        {"type byte 0x80", Cell::makeRaw({0x80})},
        {"type byte 0xff inside a list", Cell::makeList({Cell::makeLong(1), Cell::makeRaw({0xff})})},
        {"text without room", Cell::makeRaw({2, 0x10, 0x00, 'a'})},
        {"text over 16384 bytes", Cell::makeText(std::string(16384, 'a'))},
        {"negative list count", Cell::makeRaw({3, 0xff, 0xff})},
        {"negative choice count", Cell::makeRaw({6, 0xfe, 0xff})},
    };
    for (const Case& c : cases) {
        CItemDbWriter w;
        w.propertyNames = {"a", "b"};
        w.addClass({0, 1});
        w.addItem("bad", 0, {c.cell, Cell::makeLong(1)});
        const auto bytes = w.build();
        EXPECT_FALSE(db.readBytes(bytes.data(), bytes.size())) << c.what;
    }
    EXPECT_STREQ(db.getString(0, 0, 0), "Tank");
    EXPECT_EQ(db.itemCount, 3);

    // The longest allowed text (16,383 characters and the zero) is read.
    CItemDbWriter w;
    w.propertyNames = {"a"};
    w.addClass({0});
    w.addItem("long", 0, {Cell::makeText(std::string(16383, 'b'))});
    const auto bytes = w.build();
    ASSERT_TRUE(db.readBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(db.getString(0, 0, 0)).size(), 16383u);

    // Deeply nested lists are refused instead of exhausting the stack.
    Cell nested = Cell::makeLong(1);
    // A hundred lists, one inside the other, around a single long; a reader that calls itself for
    // each level would go just as deep.
    for (int i = 0; i < 100; ++i)
        nested = Cell::makeList({nested});
    CItemDbWriter deep;
    deep.propertyNames = {"a"};
    deep.addClass({0});
    deep.addItem("deep", 0, {nested});
    const auto deepBytes = deep.build();
    EXPECT_FALSE(db.readBytes(deepBytes.data(), deepBytes.size()));
}

TEST(ItemDb, UnknownCellTypesAreReported)
{
    struct Case {
        uint8_t type;
        const char* message;
    };
    // The bad cell follows the list's type and count and its first cell, at byte 32.
    const Case cases[] = {
        {0x08, "CItemDb::readFile () - unknown cell-type: 0x08 at byte 32..."},
        {0x7f, "CItemDb::readFile () - unknown cell-type: 0x7F at byte 32..."},
        {0x80, "CItemDb::readFile () - unknown cell-type: 0x80 at byte 32..."},
        {0xff, "CItemDb::readFile () - unknown cell-type: 0xFF at byte 32..."},
    };
    CItemDb db;
    loadSample(db);
    for (const Case& c : cases) {
        CItemDbWriter w;
        w.propertyNames = {"a"};
        w.addClass({0});
        w.addItem("bad", 0, {Cell::makeList({Cell::makeLong(1), Cell::makeRaw({c.type, 0, 0, 0, 0})})});
        const auto bytes = w.build();

        // Without an error holder the read raises its error, and this object collects the message
        // so that the test can go on.
        test::RaiseCapture raised;
        EXPECT_FALSE(db.readBytes(bytes.data(), bytes.size()));
        ASSERT_EQ(raised.messages().size(), 1u);
        EXPECT_EQ(raised.messages()[0], c.message);

        // Inside a try bracket the error is thrown; the database keeps its contents either way.
        test::TryBracket bracket;
        EXPECT_THROW(db.readBytes(bytes.data(), bytes.size()), _exception);
        EXPECT_STREQ(db.getString(0, 0, 0), "Tank");
    }
}

// With an error holder nothing is raised: the holder says what is wrong and at which byte, and
// the database keeps its contents.
TEST(ItemDb, ADamagedFileIsDescribedWithItsByte)
{
    CItemDb db;
    loadSample(db);
    const std::vector<uint8_t> good = sampleWriter().build();
    test::RaiseCapture raised;

    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    trailing.push_back(0);
    // The two counts and the names of the three items and six properties (a byte, the length and
    // the text with its zero each): the class count follows at byte 79; 0x7fff maps of 12 bytes
    // cannot fit.
    std::vector<uint8_t> classes = good;
    // Stops the test if the sample's layout changes, since the patch below would then hit some
    // other field.
    ASSERT_EQ(classes[79], 2);
    // Low byte first, 0xff and 0x7f make 32767. Six properties of 2 bytes each are a map of 12
    // bytes, and 32767 × 12 = 393204.
    classes[79] = 0xff;
    classes[80] = 0x7f;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t offset;
        std::string reason;
    };
    // The offset is the start of the value that could not be read, not the end of the data. With 3
    // bytes the second count starts at byte 2 and lacks its second byte; the last item has no
    // cells and ends in a 2-byte value, so losing one byte points at size − 2.
    const Case cases[] = {
        {"two bytes after the last item", trailing, good.size(), "2 bytes after the last item"},
        {"class count", classes, 79,
         "bad class count 32767: their column maps need 393204 bytes, " + std::to_string(good.size() - 81) +
             " are left"},
        {"cut inside the counts", {good.begin(), good.begin() + 3}, 2, "unexpected end of the file"},
        {"cut inside the last item", {good.begin(), good.end() - 1}, good.size() - 2, "unexpected end of the file"},
    };
    for (const Case& c : cases) {
        ItemDbReadError error;
        EXPECT_FALSE(db.readBytes(c.bytes.data(), c.bytes.size(), &error)) << c.what;
        EXPECT_TRUE(error.opened) << c.what;
        EXPECT_EQ(error.offset, c.offset) << c.what;
        EXPECT_EQ(error.size, c.bytes.size()) << c.what;
        EXPECT_EQ(error.reason, c.reason) << c.what;
    }
    // Every cut is found at or before the end of what is left.
    for (size_t length = 0; length < good.size(); ++length) {
        ItemDbReadError error;
        ASSERT_FALSE(db.readBytes(good.data(), length, &error)) << length;
        EXPECT_LE(error.offset, length) << length;
    }
    // With a holder passed in, the same faults go there and none is raised.
    EXPECT_TRUE(raised.messages().empty());
    EXPECT_STREQ(db.getString(0, 0, 0), "Tank");
    EXPECT_EQ(db.itemCount, 3);

    TempDir dir;
    ItemDbReadError missing;
    EXPECT_FALSE(db.readFile(dir.file("missing.idb").c_str(), &missing));
    // The opened flag tells a file that is not there from one that was read and found damaged.
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.reason, "cannot be opened");
    EXPECT_STREQ(db.getString(0, 0, 0), "Tank");
}

TEST(ItemDb, MissingFileKeepsContents)
{
    TempDir dir;
    CItemDb db;
    loadSample(db);
    EXPECT_FALSE(db.readFile(dir.file("missing.idb").c_str()));
    EXPECT_STREQ(db.getString(0, 0, 0), "Tank");

    // The second argument cuts the file after 20 bytes, in the middle of the names.
    ASSERT_TRUE(sampleWriter().writeFile(dir.file("cut.idb").c_str(), 20));
    EXPECT_FALSE(db.readFile(dir.file("cut.idb").c_str()));
    EXPECT_STREQ(db.getString(0, 0, 0), "Tank");

    // Without a name the file read last is read again.
    ASSERT_TRUE(sampleWriter().writeFile(dir.file("cut.idb").c_str()));
    // The file name was stored although the last read of "cut.idb" failed, so the null name finds
    // the file that has since been written in full.
    EXPECT_TRUE(db.readFile(nullptr));
    EXPECT_EQ(db.itemCount, 3);
}

}  // namespace
}  // namespace zq
