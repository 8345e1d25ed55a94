// Tests of the object-definition file: the writer's files read back and written again, old shape
// versions, the group mapping, the map defines, and damaged files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gfx/tests/spritetest.h"
#include "map/level/objectdefinitions.h"
#include "objects/placed/shapeobjects.h"
#include "objects/tests/objecttestworld.h"
#include "platform/tests/tempfolder.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "tools/objectsource.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/itemdb/idstring.h"

namespace zq {
namespace {

// Writes object-definition files with CObjectDefinitionsWriter, reads them with
// ReadObjectDefinitions and checks the shared record table, the live shapes, the log and the
// message boxes. Damaged files come from the writer's options, from its cut position, or from
// bytes patched between writeBytes and a new read. The table and the shapes outlive a single read,
// so the fixture empties them around each of its tests, and some tests empty them again between
// reads. Levels are named without an extension when read or written by the program, while the
// writer takes the full file name.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream is a temporary and closes at the end of the statement, so
// the bytes are on file before the next read opens it.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The data of the first chunk with that name in a file's bytes.
size_t chunkDataAt(const std::string& bytes, const std::string& name)
{
    // The terminator is part of the search, so a longer name that merely begins the same way does
    // not match. It is added as a one-character string because a zero inside a literal would end
    // it.
    const size_t at = bytes.find(name + std::string(1, '\0'));
    // The name sits 28 bytes into a 60-byte chunk header, after which the data starts. A name
    // found at 128 gives a header at 100 and data at 160. A name that is not found is passed on as
    // npos.
    return at == std::string::npos ? at : at - 28 + 60;
}

// Gives each test a world with a few object types, a name table for the group mapping, a folder
// for its files and a box queue that records messages instead of waiting for a click.
class ObjectDefinitionsTest : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        test::TypeTable types;
        types.set(1, 98, {3}).set(2, 98, {3}).set(9, 98, {1}).set(9, 1, {500}).set(74, 98, {0});
        types.load();
        world().setUpPools();
        // These numbers are the program's own groups. A file may number the same names
        // differently, and reading translates by name.
        CIdString::build(m_names, {{"GROUP_HU_BUILDBOT", 1}, {"GROUP_HU_HAR", 2}, {"GROUP_RES_EB_GREEN", 9},
                                   {"GROUP_3DSHAPE", 74}, {"EMITTER_SMOKE_1", 225}});
        setObjectTypeNames(&m_names);
        // Records and shapes left by an earlier test would otherwise be counted in this one.
        freeObjectDefinitions();
        shapeObjects().clear();
    }
    void TearDown() override
    {
        freeObjectDefinitions();
        shapeObjects().clear();
        // The names are a member of this fixture, so the program must let go of them before the
        // fixture is destroyed.
        setObjectTypeNames(nullptr);
        world().deleteAllObjects();  // frees the group lists with their last members
        ObjectWorldTest::TearDown();
    }
    std::string level(const char* name) const { return folder.path() + "/" + name; }

    // A writer with the program's mapping and a few records of every kind.
    static void fill(CObjectDefinitionsWriter& writer)
    {
        writer.addGroup(1, "GROUP_HU_BUILDBOT");
        writer.addGroup(2, "GROUP_HU_HAR");
        writer.addGroup(9, "GROUP_RES_EB_GREEN");
        writer.addGroup(74, "GROUP_3DSHAPE");
        _OPSRECORD* unit = writer.addRecord();
        *unit = {.group = 2, .party = 1, .x = 100, .y = 200, .opsId = 1, .flags = kOpsCreateAtStart, .value = 5,
                 .direction = kOpsHasDirection | 90};
        unit->name = "first unit";
        unit->control = {'S', '1'};
        _OPSRECORD* child = writer.addRecord();
        *child = {.group = 1, .party = 2, .x = 300, .y = 40, .opsId = 2, .parentOpsId = 1, .flags = kOpsCreateAtStart};
        child->param1 = std::make_unique<CResString>("TG_ROCKS");
        child->param2 = std::make_unique<CResString>("second");
        C3DShapePatch& shape = writer.addShape();
        shape.sX = 64;
        shape.sY = 96;
        *obdShapeValues(shape)[12] = 0.5f;
        *obdShapeWords(shape)[8] = 3;
        shape.vecCV.resize(2);
        // Every field gets its own number: the first vertex holds 1 to 5, the second 6 to 10. Two
        // swapped fields or vertices would show.
        for (size_t i = 0; i < 2; ++i) {
            const float base = float(i) * 5.0f;
            shape.vecCV[i].fX = base + 1;
            shape.vecCV[i].fY = base + 2;
            shape.vecCV[i].lColor = int32_t(base) + 3;
            shape.vecCV[i].fU = base + 4;
            shape.vecCV[i].fV = base + 5;
        }
    }

    platform::test::TempFolder folder;
    // Keeps the boxes shown during a test, so that a test can check their text and count, or that
    // there were none.
    platform::ScopedQueuedMessageBox boxes;
    CIdString m_names;
};

TEST_F(ObjectDefinitionsTest, WrittenFilesRoundTripByteForByte)
{
    CObjectDefinitionsWriter writer;
    fill(writer);
    ASSERT_TRUE(writer.write(level("a.OBD")));

    ASSERT_EQ(ReadObjectDefinitions(level("a").c_str(), kObdReadAll), 0);
    const COpsTable& table = opsTable();
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.at(0).group, 2);
    EXPECT_EQ(*table.at(0).name, "first unit");
    EXPECT_EQ(table.at(0).direction, kOpsHasDirection | 90);
    EXPECT_EQ(table.at(0).control[1], '1');
    EXPECT_EQ(table.at(1).parentOpsId, 1);
    EXPECT_STREQ(table.at(1).param1->getName(), "TG_ROCKS");
    // An absent name must come back as absent, not as an empty string.
    EXPECT_FALSE(table.at(1).name);
    ASSERT_EQ(shapeObjects().liveShapes().size(), 1u);
    const C3DShapePatch& shape = *shapeObjects().liveShapes()[0];
    EXPECT_EQ(shape.vecCV.size(), 2u);
    // The flag is not set by the writer's caller; reading marks the shape as coming from the
    // level.
    EXPECT_EQ(shape.lFlags & C3DShape::kFlagFromLevel, C3DShape::kFlagFromLevel);
    // Reading also creates an object in the world for the shape, and as shapes are the last thing
    // created here, it is the latest object.
    EXPECT_EQ(world().mainObject(world().lastCreated)->sGroup, kGroupShape);

    // This writes what the program now holds, not what the writer held. Equal bytes therefore
    // cover the fields that no check above names, the order of the chunks and the mapping, which
    // must hold the same four groups and leave out EMITTER_SMOKE_1.
    ASSERT_EQ(WriteObjectDefinitions(level("b").c_str(), kObdReadAll), 0);
    EXPECT_EQ(readBytes(level("a.OBD")), readBytes(level("b.OBD")));
    EXPECT_TRUE(boxes.box.shown().empty());
}

TEST_F(ObjectDefinitionsTest, OldShapeVersionsKeepTheLaterDefaults)
{
    for (const int32_t version : {0, 1}) {
        // Each pass starts without shapes, so the single live shape below is the one from this
        // version's file.
        shapeObjects().clear();
        CObjectDefinitionsWriter writer;
        C3DShapePatch& shape = writer.addShape();
        // Values are filled with their index plus one, so each one read tells which slot it came
        // from.
        for (size_t i = 0; i < 15; ++i)
            *obdShapeValues(shape)[i] = float(i + 1);
        for (size_t i = 0; i < 9; ++i)
            *obdShapeWords(shape)[i] = int16_t(i + 1);
        writer.options().shapeVersion = version;
        writer.options().objects = false;
        ASSERT_TRUE(writer.write(level("v.OBD")));
        ASSERT_EQ(ReadObjectDefinitions(level("v").c_str(), kObdReadShapes), 0);
        ASSERT_EQ(shapeObjects().liveShapes().size(), 1u);
        C3DShapePatch read = *shapeObjects().liveShapes()[0];  // a copy: the accessors name writable fields
        // A newly made shape supplies the expected defaults, so the test need not repeat them as
        // numbers.
        C3DShapePatch fresh;
        // Version 0 stores the first 4 values and version 1 the first 10. In version 1, value 9
        // reads back as 10, while value 10 keeps its default.
        const size_t stored = version == 0 ? 4 : 10;
        for (size_t i = 0; i < 15; ++i)
            EXPECT_EQ(*obdShapeValues(read)[i], i < stored ? float(i + 1) : *obdShapeValues(fresh)[i]) << version << " " << i;
        // Word 7 is stored in both old versions, word 8 in neither.
        EXPECT_EQ(*obdShapeWords(read)[7], 8);
        EXPECT_EQ(*obdShapeWords(read)[8], *obdShapeWords(fresh)[8]);
    }
}

TEST_F(ObjectDefinitionsTest, GroupMappingTranslatesKnownNamesAndKeepsUnknownOnes)
{
    CObjectDefinitionsWriter writer;
    writer.addGroup(40, "GROUP_HU_HAR");
    writer.addGroup(7, "GROUP_NOT_KNOWN");
    // Three outcomes in one file: 40 has a name the program knows as group 2, 7 has a name it does
    // not know and stays 7, and 8 has no entry at all and becomes -1.
    for (const int16_t group : {40, 7, 8}) {
        _OPSRECORD* record = writer.addRecord();
        record->group = group;
        // The count already includes the new record, so the opsids run 1, 2, 3.
        record->opsId = int16_t(writer.table().count());
    }
    ASSERT_TRUE(writer.write(level("m.OBD")));
    test::LogCapture log;
    ASSERT_EQ(ReadObjectDefinitions(level("m").c_str(), kObdReadAll), 0);
    EXPECT_EQ(opsTable().at(0).group, 2);
    EXPECT_EQ(opsTable().at(1).group, 7);
    EXPECT_EQ(opsTable().at(2).group, -1);
    EXPECT_NE(log.text().find("m.OBD: opsid 3: group 8 is not in the group mapping"), std::string::npos);

    // Without a mapping there is nothing to translate by, so the file's numbers are taken as they
    // are, even 8, which was refused above.
    writer.options().mapping = false;
    ASSERT_TRUE(writer.write(level("n.OBD")));
    ASSERT_EQ(ReadObjectDefinitions(level("n").c_str(), kObdReadAll), 0);
    EXPECT_EQ(opsTable().at(0).group, 40);
    EXPECT_EQ(opsTable().at(2).group, 8);
}

TEST_F(ObjectDefinitionsTest, ObjectOnlyReadingReplacesWhatItOverwrites)
{
    CObjectDefinitionsWriter writer;
    fill(writer);
    ASSERT_TRUE(writer.write(level("a.OBD")));
    ASSERT_EQ(ReadObjectDefinitions(level("a").c_str(), kObdReadObjects), 0);
    // The second record has no name in the file. The table is not freed before the next read, so
    // this name disappears only if reading resets each record it fills.
    opsTable().at(1).name = "left over";
    ASSERT_EQ(ReadObjectDefinitions(level("a").c_str(), kObdReadObjects), 0);
    EXPECT_FALSE(opsTable().at(1).name);
    EXPECT_TRUE(shapeObjects().liveShapes().empty());  // mode 2 reads no shapes
}

TEST_F(ObjectDefinitionsTest, MapDefinesNameTheNamedRecords)
{
    COpsTable& table = opsTable();
    // The define takes the part of the name before the comma. "12", "34" and "-7" are plain
    // numbers and get no define. In the others each character that cannot stand in an identifier
    // becomes an underscore, and the line end at the close of a name is dropped.
    const std::pair<const char*, int16_t> names[] = {
        {"12", 1}, {"34,more", 2}, {"Big Gate,750", 3}, {"tab\there\r\n", 4}, {"a;b\"c", 5}, {"-7", 6}};
    for (const auto& [name, opsId] : names) {
        _OPSRECORD* record = addOpsRecord(2, 1, 10, 20);
        record->name = name;
        // New records are numbered from 1 in the order they are added, which the expected defines
        // rely on.
        ASSERT_EQ(record->opsId, opsId);
    }
    // Index 2 is the record with opsid 3, "Big Gate,750", whose value appears in the comment of
    // its define.
    table.at(2).value = 9;
    ASSERT_TRUE(WriteMapDefines(folder.path().c_str(), table));
    const std::string text = readBytes(folder.path() + "/map_defines.script");
    // The guard against reading the defines twice has to be the very first text in the file.
    EXPECT_EQ(text.find("#skipif __"), 0u);
    EXPECT_NE(text.find("// ops-ids \n"), std::string::npos);
    EXPECT_NE(text.find("#vdefine OPSID_Big_Gate 3\t\t// GROUP_HU_HAR:PARTY_1 (10/20), value(time): 9\n"),
              std::string::npos);
    EXPECT_NE(text.find("#vdefine OPSID_tab_here 4\t"), std::string::npos);
    EXPECT_NE(text.find("#vdefine OPSID_a_b_c 5\t"), std::string::npos);
    EXPECT_EQ(text.find("OPSID_12"), std::string::npos);
    EXPECT_EQ(text.find("OPSID_34"), std::string::npos);
    EXPECT_EQ(text.find("OPSID_-7"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(ObjectDefinitionsTest, AddOpsRecordStopsAtTheTableSize)
{
    for (int32_t i = 0; i < kMaxOpsRecords; ++i)
        ASSERT_NE(addOpsRecord(2, 1, 0, 0), nullptr);
    // Opsids start at 1, so the last free slot gets an opsid equal to the table size.
    EXPECT_EQ(opsTable().at(kMaxOpsRecords - 1).opsId, kMaxOpsRecords);
    test::LogCapture log;
    // A full table gives no record, stays as it is and logs one error, so callers have to check
    // for null.
    EXPECT_EQ(addOpsRecord(2, 1, 0, 0), nullptr);
    EXPECT_EQ(opsTable().count(), kMaxOpsRecords);
    EXPECT_EQ(log.errorLines(), 1);
}

TEST_F(ObjectDefinitionsTest, MissingAndSelfParentsAreCleared)
{
    addOpsRecord(2, 1, 0, 0)->parentOpsId = 9;  // names no record
    addOpsRecord(2, 1, 0, 0)->parentOpsId = 1;
    // The links are settled only after all records are there, since a parent may come later than
    // its child. Parent 9 is found nowhere and becomes 0. The second record keeps parent 1, and
    // the first is marked as a parent.
    prepareOpsLinks(opsTable());
    EXPECT_EQ(opsTable().at(0).parentOpsId, 0);
    EXPECT_EQ(opsTable().at(0).flags & kOpsIsParent, kOpsIsParent);
    EXPECT_EQ(opsTable().at(1).parentOpsId, 1);
    // The result is an index into the table, one less than the opsid here, and -1 when no record
    // has that opsid.
    EXPECT_EQ(findOpsIdIndex(2), 1);
    EXPECT_EQ(findOpsIdIndex(3), -1);
}

// ---- damaged files -------------------------------------------------------------------------------------

TEST_F(ObjectDefinitionsTest, ARecordCountAboveTheChunksIsRepaired)
{
    CObjectDefinitionsWriter writer;
    for (int32_t i = 0; i < 3; ++i)
        writer.addRecord()->opsId = int16_t(i + 1);
    // Five records are stated and three are written. The read still succeeds, keeps the three and
    // reports the difference of two in a box.
    writer.options().declaredCount = 5;
    writer.options().mapping = false;
    ASSERT_TRUE(writer.write(level("c.OBD")));
    ASSERT_EQ(ReadObjectDefinitions(level("c").c_str(), kObdReadAll), 0);
    EXPECT_EQ(opsTable().count(), 3);
    ASSERT_EQ(boxes.box.shown().size(), 1u);
    EXPECT_EQ(boxes.box.shown()[0].text, "2 illegal records in .ops - structure found... repaired that for you.");
}

TEST_F(ObjectDefinitionsTest, MoreThanTheTableHoldsIsCut)
{
    CObjectDefinitionsWriter writer;
    for (int32_t i = 0; i < kMaxOpsRecords; ++i)
        writer.addRecord()->opsId = int16_t(i + 1);
    // The file holds 2048 records, as many as the table, but states 3000. The stated count has to
    // be limited before it is used to fill the table.
    writer.options().declaredCount = 3000;
    writer.options().mapping = false;
    ASSERT_TRUE(writer.write(level("big.OBD")));
    test::LogCapture log;
    ASSERT_EQ(ReadObjectDefinitions(level("big").c_str(), kObdReadAll), 0);
    EXPECT_EQ(opsTable().count(), kMaxOpsRecords);
    EXPECT_NE(log.text().find("big.OBD: 3000 object records stated, only the first 2048 are read"), std::string::npos);
}

TEST_F(ObjectDefinitionsTest, LongNamesAreCutAndNamelessGroupsRefused)
{
    CObjectDefinitionsWriter writer;
    // The name fills its field to the last byte. Such an entry is dropped from the mapping, so the
    // record of group 2 finds no entry and ends with group -1.
    writer.addGroup(2, std::string(kObdGroupNameBytes, 'G'));  // no room for the terminator
    _OPSRECORD* record = writer.addRecord();
    record->group = 2;
    record->opsId = 1;
    // A name of 2000 characters is cut to 1023, which leaves the last of the 1024 bytes for the
    // terminator. The record itself is kept.
    record->name = std::string(2000, 'n');
    ASSERT_TRUE(writer.write(level("l.OBD")));
    test::LogCapture log;
    ASSERT_EQ(ReadObjectDefinitions(level("l").c_str(), kObdReadAll), 0);
    EXPECT_EQ(opsTable().at(0).name->size(), size_t(kObdMaxNameBytes - 1));
    EXPECT_EQ(opsTable().at(0).group, -1);
    EXPECT_NE(log.text().find("l.OBD: the name of opsid 1 is longer than 1024 bytes"), std::string::npos);
    EXPECT_NE(log.text().find("l.OBD: the group mapping name of group 2 has no end"), std::string::npos);
}

TEST_F(ObjectDefinitionsTest, AControlVertexCountBeyondItsChunkDropsTheShape)
{
    CObjectDefinitionsWriter writer;
    // The shape with two control vertices is written first, so the first "[CVs]" chunk in the file
    // belongs to it.
    writer.addShape().vecCV.resize(2);
    writer.addShape().sX = 32;
    ASSERT_TRUE(writer.write(level("s.OBD")));
    std::string bytes = readBytes(level("s.OBD"));
    const size_t data = chunkDataAt(bytes, "[CVs]");
    ASSERT_NE(data, std::string::npos);
    // The chunk's data begins with the vertex count as a little-endian 32-bit number. The 2
    // becomes 1000, far more than the chunk has bytes for.
    putLE32(reinterpret_cast<uint8_t*>(bytes.data() + data), 1000);
    writeBytes(level("s.OBD"), bytes);
    test::LogCapture log;
    ASSERT_EQ(ReadObjectDefinitions(level("s").c_str(), kObdReadAll), 0);
    // Only the damaged shape is dropped. The one after it, known by its width of 32, still loads.
    ASSERT_EQ(shapeObjects().liveShapes().size(), 1u);
    EXPECT_EQ(shapeObjects().liveShapes()[0]->sX, 32);
    EXPECT_NE(log.text().find("s.OBD: shape 0: the control-vertex count is beyond its chunk"), std::string::npos);
}

TEST_F(ObjectDefinitionsTest, CutAndMissingFilesFailWithTheBox)
{
    CObjectDefinitionsWriter writer;
    fill(writer);
    ASSERT_TRUE(writer.write(level("whole.OBD")));
    const int64_t size = int64_t(readBytes(level("whole.OBD")).size());
    // The cuts leave an empty file, a few bytes, part of the first 60-byte header, half of the
    // file, and all but the last byte. Depending on what is lost the read may succeed or fail, but
    // it must return, with no more records than were written.
    for (const int64_t cut : {int64_t(0), int64_t(3), int64_t(40), size / 2, size - 1}) {
        writer.setCutAt(cut);
        ASSERT_TRUE(writer.write(level("cut.OBD")));
        // Without this, records from the round before could be mistaken for records of this file.
        freeObjectDefinitions();
        const int32_t result = ReadObjectDefinitions(level("cut").c_str(), kObdReadAll);
        EXPECT_TRUE(result == 0 || result == -1) << cut;
        EXPECT_LE(opsTable().count(), 2) << cut;
    }
    // A record's first text chunk linked to itself as its next: refused at once, nothing read.
    {
        CChunkFile file;
        ASSERT_TRUE(file.open(level("whole.OBD").c_str(), CChunkFile::kModeMemory));
        // Each step starts from where the one before stopped: from the objects to the first
        // record, then to that record's first text chunk.
        ASSERT_TRUE(file.findChunkPath("[Objects]") && file.gotoSubChunk() && file.gotoSubChunk());
        const int32_t own = file.getHeader().ownOffset;
        file.close();
        std::string bytes = readBytes(level("whole.OBD"));
        // The link to the next chunk lies 8 bytes into the header and holds a file offset. For a
        // header at 500, bytes 508 to 511 would now hold 500, and following the links would never
        // end.
        putLE32(reinterpret_cast<uint8_t*>(bytes.data()) + own + 8, uint32_t(own));
        writeBytes(level("circle.OBD"), bytes);
        freeObjectDefinitions();
        EXPECT_EQ(ReadObjectDefinitions(level("circle").c_str(), kObdReadAll), -1);
        EXPECT_EQ(opsTable().count(), 0);
    }
    // Some of the files above may have shown boxes, so only the increase is checked.
    const size_t before = boxes.box.shown().size();
    EXPECT_EQ(ReadObjectDefinitions(level("absent").c_str(), kObdReadAll), -1);
    ASSERT_EQ(boxes.box.shown().size(), before + 1);
    EXPECT_EQ(boxes.box.shown().back().text, "Error reading to .OBD-file...");
    EXPECT_EQ(boxes.box.shown().back().caption, "Oops...");
}

// Asked for the problem, a file that cannot serve is refused whole with the file and what is wrong
// (where the damage lies for a cut file), without a box, and the table read before stays.
TEST_F(ObjectDefinitionsTest, AFileThatCannotServeNamesItselfAndWhatIsWrong)
{
    CObjectDefinitionsWriter writer;
    fill(writer);
    ASSERT_TRUE(writer.write(level("whole.OBD")));
    const std::string whole = readBytes(level("whole.OBD"));
    writeBytes(level("empty.OBD"), "");
    writeBytes(level("text.OBD"), "not the file it should be\n");
    writeBytes(level("cut.OBD"), whole.substr(0, whole.size() / 2));
    ObdWriteOptions options;
    // Without the objects this is a well-formed chunk file that lacks the one chunk the read asks
    // for.
    options.objects = false;
    options.mapping = false;
    ASSERT_TRUE(writeObdFile(level("shapes.OBD").c_str(), COpsTable(), {}, {}, options));

    struct Case {
        const char* level;
        std::string problem;
    };
    const Case cases[] = {
        {"absent", "absent.OBD: missing"},
        {"empty", "empty.OBD: empty"},
        {"text", "text.OBD: not an object definition file (it does not begin as a chunk file)"},
        {"cut", "cut.OBD: truncated: "},
        {"shapes", "shapes.OBD: not an object definition file: the chunk \"[Objects]\" is missing"},
    };
    for (const Case& c : cases) {
        freeObjectDefinitions();
        // The good file is read again for each case, so the two records found afterwards are ones
        // that the refused read left in place.
        ASSERT_EQ(ReadObjectDefinitions(level("whole").c_str(), kObdReadAll), 0);
        ASSERT_EQ(opsTable().count(), 2);
        const size_t boxesBefore = boxes.box.shown().size();
        std::string problem;
        // Passing a string for the problem puts the message there in place of the box.
        EXPECT_EQ(ReadObjectDefinitions(level(c.level).c_str(), kObdReadObjects, &problem), -1) << c.level;
        // The problem begins with the full path, so the folder is put before the expected text.
        // Only the start is compared, as a cut file adds where the damage lies.
        EXPECT_EQ(problem.rfind(level(c.problem.c_str()), 0), 0u) << problem;
        EXPECT_EQ(boxes.box.shown().size(), boxesBefore) << c.level;
        EXPECT_EQ(opsTable().count(), 2) << c.level;
    }
}

// Needs no world and no files, since the parser only fills the writer's table, which is looked at
// directly.
TEST(ObjectSourceTest, ParsesTheSampleFormatAndNamesBadLines)
{
    CObjectSource source;
    ASSERT_TRUE(source.parse("level Levels\\x\ngroup 2 GROUP_HU_HAR\n"
                             "object 4 GROUP_HU_HAR 1 448 960 dir=90 \"name=P1 Squad\" code=S1 parent=3 value=-2\n"
                             "shape 10 20\ncv 1 2 3 4 5\n",
                             "x.txt"))
        << source.error();
    const _OPSRECORD& record = source.writer().table().at(0);
    EXPECT_EQ(record.opsId, 4);
    // The direction is stored together with a flag bit, so that a stated direction of 0 differs
    // from none.
    EXPECT_EQ(record.direction, kOpsHasDirection | 90);
    EXPECT_EQ(*record.name, "P1 Squad");
    EXPECT_EQ(record.parentOpsId, 3);
    EXPECT_EQ(record.value, -2);
    // The line gives no flags; an object is created at the start unless told otherwise.
    EXPECT_EQ(record.flags, kOpsCreateAtStart);

    // Party 9 is outside the accepted range and is answered with the usage of the object line. A
    // missing level path shows only at the end of the text.
    const std::pair<const char*, const char*> bad[] = {
        {"level L\nobject 1 GROUP_X 1 0 0\n", "x.txt(2): the type 'GROUP_X' has no group line before"},
        {"level L\ngroup 2 G\nobject 1 G 9 0 0\n", "x.txt(3): object takes an opsid"},
        {"level L\ncv 1 2 3 4 5\n", "x.txt(2): cv needs a shape line before"},
        {"group 2 G\n", "x.txt(1): the objects need their level's path"},
    };
    for (const auto& [text, error] : bad) {
        // A new source for each text keeps groups and shapes of one case from making the next one
        // valid.
        CObjectSource broken;
        EXPECT_FALSE(broken.parse(text, "x.txt"));
        EXPECT_EQ(broken.error().find(error), 0u) << broken.error();
    }
}

}  // namespace
}  // namespace zq
