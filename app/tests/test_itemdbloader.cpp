/*
 * Writes small item databases into a temporary game folder, loads them through LoadItemDb and
 * checks what lands in the global tables. A test fills rows in the fixture's writer, writes
 * bmdb.idb and loads it; the sound and mesh tests then run LoadSounds or LoadMeshes, which work on
 * the database already loaded. Item rows, type tables, meshes, textures and tile groups are all
 * global, so the fixture has to empty what one test leaves behind before the next one starts.
 * Failures inside the loaders show up as zero handles and as log lines, which a hook collects for
 * the tests to search.
 */
#include "app/typedata/itemdbloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/typedata/idtables.h"
#include "behaviour/party/party.h"
#include "app/settings/settings.h"
#include "app/tests/gamefolder.h"
#include "app/typedata/typetables.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/meshes.h"
#include "map/tilegroups/tilegroups.h"
#include "sound/directsound.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundengine.h"
#include "tools/soundwriter.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/tests/capturelog.h"

namespace zq {
namespace {

using Cell = CIdbWriterCell;

constexpr int16_t kColHandler = 111;
// The order must match the cell list in addRow, since cells are paired with columns by position
// alone. Adding a column here means adding a cell at the same place there.
const std::vector<int16_t> kColumns = {kColHandler,          kIdbColSoundFile,   kIdbColSoundVolume, kIdbColSoundDelay,
                                       kIdbColSoundCopies,   kIdbColSoundLoop,   kIdbColFlags,       kIdbColMeshScale,
                                       kIdbColMeshSection,   kIdbColMeshFile,    kIdbColMeshes,      kIdbColMeshTexture,
                                       kIdbColNoSoundNoMeshes, kIdbColTileGroups};

Cell text(const char* s)
{
    return Cell::makeText(s);
}

// An empty list stands for a property the row does not give. It is the default of the Row fields,
// so a test sets just the cells it is about.
Cell none()
{
    return Cell::makeList({});
}

// One row of the sample table, cells in the order of kColumns.
struct Row {
    Cell handler = none();
    Cell sound = none();
    Cell volume = none();
    Cell delay = none();
    Cell copies = none();
    Cell loop = none();
    Cell flags = none();
    Cell scale = none();
    Cell section = none();
    Cell meshFile = none();
    Cell skip = none();
    Cell tileGroups = none();
};

// Passes fourteen cells for the fourteen entries of kColumns. The two fixed zeros are the mesh and
// mesh-texture columns, which LoadMeshes later fills with handles; zero there means the type has
// none.
void addRow(CItemDbWriter& writer, const Row& r)
{
    writer.addItem("type", 0,
                   {r.handler, r.sound, r.volume, r.delay, r.copies, r.loop, r.flags, r.scale, r.section,
                    r.meshFile, Cell::makeLong(0), Cell::makeLong(0), r.skip, r.tileGroups});
}

class ItemDbLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsToStartValues();
        // 400 names cover the column numbers 0 to 399, so 399, which one test asks for as a column
        // the rows lack, is still a named one.
        writer.propertyNames.assign(400, "p");
        writer.addClass(kColumns);
        for (auto& table : g_tileGroupTables)
            table.clear();
        setLogOutputHook(&test::CapturedLog::hook);
        // Cleared after the hook is set, so each test searches log text of its own.
        test::CapturedLog::clear();
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        // The per-type tables point at groups owned through g_tileGroupTables, so they go before
        // those tables are cleared below.
        FreeTypeTileGroupsAndNames();
        g_typeMeshes.clear();
        g_typeTextures.clear();
        g_resGfx.freeAll();
        for (auto& table : g_tileGroupTables)
            table.clear();
    }
    // A failed ASSERT in a helper leaves just the helper: the test is marked as failed but runs on
    // into its own LoadItemDb check. The writer keeps its rows, so a second call after another
    // addRow writes the old rows plus the new one.
    void write() { ASSERT_TRUE(writer.writeFile((folder.path() + "/bmdb.idb").c_str())); }

    test::ScopedGameFolder folder;
    CItemDbWriter writer;
};

// A text that starts with "fn:" in any case is replaced by the id of the named handler, or by 0
// when no handler has that name. Other texts, such as "function", stay texts.
TEST_F(ItemDbLoading, HandlerTextsAreBoundWithoutCase)
{
    Row bound;
    bound.handler = text("FN:processmgshot(_OBJECT*)");
    Row unknown;
    unknown.handler = text("fn:NoSuchHandler(_OBJECT*)");
    Row plain;
    plain.handler = text("function");
    Row listed;
    // In a list each value is converted in its own place: the number 5 stays, the known name
    // becomes its id and "fn:x" becomes 0.
    listed.handler = Cell::makeList({Cell::makeLong(5), text("Fn:ProcessMGShot(_OBJECT*)"), text("fn:x")});
    for (const Row& r : {bound, unknown, plain, listed})
        addRow(writer, r);
    write();
    ASSERT_TRUE(LoadItemDb());

    // Spelled differently from both rows that use it, so equal ids also show that the lookup
    // ignores case.
    const int32_t handle = g_idsHandler.getId("fn:ProcessMGShot(_OBJECT*)");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(g_itemDb.getCell(0, kColHandler)->getType(), CIDbCell::kTypeLong);
    EXPECT_EQ(g_itemDb.getLong(0, kColHandler, 0), handle);
    // An unknown handler still turns the cell from text into a number, so code reading it as a
    // number gets 0.
    EXPECT_EQ(g_itemDb.getCell(1, kColHandler)->getType(), CIDbCell::kTypeLong);
    EXPECT_EQ(g_itemDb.getLong(1, kColHandler, 0), 0);
    EXPECT_STREQ(g_itemDb.getString(2, kColHandler, 0), "function");
    EXPECT_EQ(g_itemDb.getLong(3, kColHandler, 0), 5);
    EXPECT_EQ(g_itemDb.getLong(3, kColHandler, 1), handle);
    EXPECT_EQ(g_itemDb.getLong(3, kColHandler, 2), 0);
    EXPECT_EQ(g_itemDb.getString(3, kColHandler, 2), nullptr);
}

TEST_F(ItemDbLoading, FlagValuesAreMergedIntoTheFirst)
{
    Row three;
    three.flags = Cell::makeList({Cell::makeLong(1), Cell::makeLong(4), Cell::makeLong(16)});
    Row one;
    one.flags = Cell::makeLong(8);
    addRow(writer, three);
    addRow(writer, one);
    write();
    ASSERT_TRUE(LoadItemDb());
    // 1, 4 and 16 share no bits, so merging gives 21 in the first value. The second and third keep
    // what the file held.
    EXPECT_EQ(g_itemDb.getLong(0, kIdbColFlags, 0), 21);
    EXPECT_EQ(g_itemDb.getLong(0, kIdbColFlags, 1), 4);
    EXPECT_EQ(g_itemDb.getLong(0, kIdbColFlags, 2), 16);
    EXPECT_EQ(g_itemDb.getLong(1, kIdbColFlags, 0), 8);
}

TEST_F(ItemDbLoading, PerTypeTablesFollowTheRowCount)
{
    // The same name sits in two tables. The one in table 3 is found although this one was added
    // earlier, because the tables are searched by index and not by order of adding.
    g_tileGroupTables[9].add("bridge");
    CTileGroup* firstBridge = g_tileGroupTables[3].add("Bridge");
    CTileGroup* wall = g_tileGroupTables[62].add("wall");
    Row groups;
    groups.tileGroups = Cell::makeList({text("BRIDGE"), text("nowhere"), text("wall"), text("bridge")});
    addRow(writer, Row{});
    addRow(writer, Row{});
    addRow(writer, groups);
    write();
    ASSERT_TRUE(LoadItemDb());

    ASSERT_EQ(g_typeTables.rows, 3);
    EXPECT_EQ(g_typeTables.tileGroups[0], nullptr);
    ASSERT_NE(g_typeTables.tileGroups[2], nullptr);
    // Four names give three entries: the unknown "nowhere" keeps its place as a null pointer,
    // while the final "bridge", which would find the same group as "BRIDGE", adds nothing.
    EXPECT_EQ(*g_typeTables.tileGroups[2], (TypeTileGroups{firstBridge, nullptr, wall}));
    EXPECT_EQ(g_typeTables.complexNames[0]->getName(), nullptr);  // type 0 has no group name
    EXPECT_STREQ(g_typeTables.complexNames[2]->getName(), "Complex_GROUP_HU_HAR");
    for (const auto& table : g_typeTables.namedPoints)
        EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(g_typeTables.spriteLists.size(), 3u);
    for (const _PARTY& party : g_parties) {
        EXPECT_EQ(party.itemStates.size(), 3u);
        EXPECT_EQ(party.itemEnabled.size(), 3u);
    }

    // The same number of rows again leaves the tables as they are.
    const TypeTileGroups* before = g_typeTables.tileGroups[2].get();
    // Emptying table 3 makes a rebuild visible, since a new search would have to end in table 9.
    // From here on firstBridge is compared as an address and not followed.
    g_tileGroupTables[3].clear();
    ASSERT_TRUE(LoadItemDb());
    EXPECT_EQ(g_typeTables.tileGroups[2].get(), before);
    EXPECT_EQ((*g_typeTables.tileGroups[2])[0], firstBridge);

    // A different number of rows rebuilds them.
    addRow(writer, Row{});
    write();
    ASSERT_TRUE(LoadItemDb());
    EXPECT_EQ(g_typeTables.rows, 4);
    // With table 3 empty the rebuilt entry comes from table 9, which shows the names were looked
    // up again.
    EXPECT_EQ((*g_typeTables.tileGroups[2])[0], g_tileGroupTables[9].find("bridge"));
    EXPECT_EQ(g_parties[8].itemEnabled.size(), 4u);
}

// A failed load returns false and leaves the rows of the last good one in place.
TEST_F(ItemDbLoading, MissingFileKeepsTheDatabase)
{
    addRow(writer, Row{});
    write();
    ASSERT_TRUE(LoadItemDb());
    std::filesystem::remove(folder.path() + "/bmdb.idb");
    EXPECT_FALSE(LoadItemDb());
    EXPECT_EQ(g_itemDb.items.size(), 1u);
}

TEST_F(ItemDbLoading, SoundsAreLoadedFromTheirRows)
{
    setSoundOutputKind(SoundOutputKind::Virtual);
    // The folder is made in small letters while the engine is asked for "SFX\\", so the load also
    // depends on path lookup that ignores case and accepts backslashes.
    std::filesystem::create_directories(folder.path() + "/sfx");
    ASSERT_TRUE(writeWaveFile(folder.path() + "/sfx/shot.wav", synthTone(22050, 440, 50, 0.5f)));
    Row shot;
    shot.sound = text("shot.wav");
    shot.volume = Cell::makeFloat(0.5f);
    shot.delay = Cell::makeLong(200);
    shot.copies = Cell::makeLong(3);
    Row hum;
    hum.sound = text("SHOT.WAV");
    hum.copies = Cell::makeLong(1);
    hum.loop = Cell::makeLong(1);
    Row music;
    music.sound = text("music\\theme.ogg");
    music.copies = Cell::makeLong(1);
    Row skipped;
    skipped.sound = text("shot.wav");
    skipped.skip = Cell::makeLong(1);
    // The row index is the sound slot: shot gets 0, the blank row 1, music 2, skipped 3 and hum 4.
    addRow(writer, shot);
    addRow(writer, Row{});
    addRow(writer, music);
    addRow(writer, skipped);
    addRow(writer, hum);
    write();
    ASSERT_TRUE(LoadItemDb());

    CSoundEngine engine;
    // Row 1 names no sound, so whatever slot 1 held must be gone after LoadSounds. Slot 6 lies
    // past the five rows and holds a unit voice instead of an effect.
    engine.load(1, "SFX\\shot.wav", SBA_CAT_SFX, 1, 0, 0);  // released by the reload
    engine.load(6, "SFX\\shot.wav", SBA_CAT_UNITVOICE, 1, 0, 0);  // kept
    LoadSounds(engine, g_itemDb);
    auto* first = dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->copyCount(), 3);
    // The state bits are masked out, which leaves the category and the loop bit. This row gives no
    // loop value, so the category stands alone; slot 4 below has loop 1 and gains SBA_LOOP.
    EXPECT_EQ(first->attributes & ~SBA_STATE_MASK, SBA_CAT_SFX);
    EXPECT_FLOAT_EQ(first->baseVolume, 0.5f);
    EXPECT_FALSE(engine.isLoaded(1));
    EXPECT_TRUE(engine.isLoaded(6));
    EXPECT_FALSE(engine.isLoaded(3));  // column 250
    auto* looped = dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(4));
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->attributes & ~SBA_STATE_MASK, SBA_CAT_SFX | SBA_LOOP);
    // Effects keep their slot when the file is missing; the failure is logged.
    auto* missing = dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(2));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->copyCount(), 0);
    const std::string log = test::CapturedLog::joined();
    EXPECT_NE(log.find("[i] Loading sounds...\n"), std::string::npos);
    EXPECT_NE(log.find("SFX: can not load 'SFX\\music\\theme.ogg'...\n"), std::string::npos);

    // The no-sound switch releases the effects and loads nothing.
    engine.disable();
    LoadSounds(engine, g_itemDb);
    EXPECT_FALSE(engine.isLoaded(0));
    EXPECT_TRUE(engine.isLoaded(6));
}

// The game folder here is the inner "game" folder, and outside.wav really exists one level above
// it. An empty buffer therefore comes from the refusal and not from a file that is absent.
TEST_F(ItemDbLoading, SoundNamesStayInsideTheGameFolder)
{
    setSoundOutputKind(SoundOutputKind::Virtual);
    std::filesystem::create_directories(folder.path() + "/game/sfx");
    ASSERT_TRUE(writeWaveFile(folder.path() + "/outside.wav", synthTone(22050, 440, 50, 0.5f)));
    ASSERT_TRUE(writeWaveFile(folder.path() + "/game/sfx/inside.wav", synthTone(22050, 440, 50, 0.5f)));
    ASSERT_TRUE(platform::setCurrentDir(folder.path() + "/game"));

    CSoundEngine engine;
    EXPECT_TRUE(engine.load(0, "SFX\\inside.wav", SBA_CAT_SFX, 1, 0, 0));
    EXPECT_EQ(dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(0))->copyCount(), 1);
    for (const char* outside : {"SFX\\..\\..\\outside.wav", "/etc/hostname"}) {
        // An effect reports success even when its file is refused, because it keeps its slot; the
        // copy count of 0 is what tells. A stream answers false instead.
        EXPECT_TRUE(engine.load(1, outside, SBA_CAT_SFX, 1, 0, 0));
        EXPECT_EQ(dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(1))->copyCount(), 0);
        EXPECT_FALSE(engine.load(2, outside, SBA_CAT_STREAM_LOOP, 1, 0, 0));
    }
    const std::string log = test::CapturedLog::joined();
    EXPECT_NE(log.find("SFX: can not load 'SFX\\..\\..\\outside.wav'...\n"), std::string::npos);
    EXPECT_NE(log.find("[sound] can not load '/etc/hostname': outside the game folder\n"), std::string::npos);
}

TEST_F(ItemDbLoading, MeshesOfTheTypes)
{
    CG3DWriter g3d;
    G3DFrame frame;
    // The second corner lies at x 10, so the first row's scale of 2 must bring it to 20 in the
    // loaded mesh.
    frame.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    G3DFace face;
    face.index = {0, 1, 2};
    frame.faces = {face};
    // The three sections cover a texture held in the file, no texture at all, and a texture name
    // the file does not contain.
    g3d.sections.push_back({"body", 0, "tanktex", {frame}});
    g3d.sections.push_back({"plain", 0, "", {frame}});
    g3d.sections.push_back({"badtexture", 0, "missing", {frame}});
    g3d.textures.push_back({"tanktex", CG3DWriter::makeTga(1, 1, 0xFFFFFFFF)});
    std::filesystem::create_directories(folder.path() + "/GFX");
    ASSERT_TRUE(g3d.writeFile((folder.path() + "/GFX/tank.g3d").c_str()));

    Row first;  // no section: the first one
    first.meshFile = text("Tank.g3d");
    first.scale = Cell::makeFloat(2.0f);
    Row plain;
    plain.meshFile = text("tank.g3d");
    plain.section = text("plain");
    Row missingFile;
    missingFile.meshFile = text("none.g3d");
    Row missingSection;
    missingSection.meshFile = text("tank.g3d");
    missingSection.section = text("wheel");
    Row skipped;
    skipped.meshFile = text("tank.g3d");
    skipped.skip = Cell::makeLong(1);
    Row badTexture;
    badTexture.meshFile = text("tank.g3d");
    badTexture.section = text("badtexture");
    // A file name that leaves the game folder is never opened, even when it leads back in.
    const std::string gameFolderName = std::filesystem::path(folder.path()).filename().string();
    // Seen from gfx, two steps up reach the parent of the temporary folder, and the folder's own
    // name leads back in. The path ends at the real tank.g3d, so a refusal can only come from the
    // check on the name.
    const std::string outsideName = "..\\..\\" + gameFolderName + "\\gfx\\tank.g3d";
    Row outside;
    outside.meshFile = text(outsideName.c_str());
    for (const Row& r : {first, plain, missingFile, missingSection, skipped, badTexture, outside})
        addRow(writer, r);
    write();
    ASSERT_TRUE(LoadItemDb());
    // Has to follow LoadItemDb, because it reads the file and section names from the loaded rows
    // and writes its handles back into them.
    LoadMeshes();

    const CMeshes* meshes = g_typeMeshes.find(g_itemDb.getLong(0, kIdbColMeshes, 0));
    ASSERT_NE(meshes, nullptr);
    ASSERT_EQ(meshes->meshes.size(), 1u);
    EXPECT_FLOAT_EQ(meshes->meshes[0]->vertices[1].x, 20.0f);
    // The name is built from the file name as the row spells it, capital T included, and the
    // texture name, set apart by \x01 characters. A C++ hex escape takes in every hex digit after
    // it, so a part beginning with a to f would need a split literal.
    const std::string textureName = std::string("\x01tex\x01gfx\\Tank.g3d\x01tanktex");
    EXPECT_STREQ(meshes->strName.getName(), textureName.c_str());
    EXPECT_STREQ(meshes->meshes[0]->strTexture.getName(), textureName.c_str());
    EXPECT_NE(g_resGfx.findResource(textureName.c_str()), nullptr);
    const CResString* texture = g_typeTextures.find(g_itemDb.getLong(0, kIdbColMeshTexture, 0));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->getName(), textureName.c_str());

    EXPECT_NE(g_typeMeshes.find(g_itemDb.getLong(1, kIdbColMeshes, 0)), nullptr);
    EXPECT_EQ(g_itemDb.getLong(1, kIdbColMeshTexture, 0), 0);
    // A missing file, a missing section and the skip flag all end in handle 0.
    for (int16_t row : {2, 3, 4})
        EXPECT_EQ(g_itemDb.getLong(row, kIdbColMeshes, 0), 0) << row;
    // A texture that can't be read costs a warning and not the mesh.
    EXPECT_NE(g_typeMeshes.find(g_itemDb.getLong(5, kIdbColMeshes, 0)), nullptr);
    EXPECT_EQ(g_itemDb.getLong(6, kIdbColMeshes, 0), 0);

    const std::string log = test::CapturedLog::joined();
    const std::string folderPath = folder.path();
    EXPECT_NE(log.find("[W] can't open .g3d-file: " + folderPath + "\\gfx\\none.g3d...\n"), std::string::npos);
    EXPECT_NE(log.find("[W] can't read section 'wheel' in file 'tank.g3d'...\n"), std::string::npos);
    EXPECT_NE(log.find("[W] can't read section-texture (section: 'badtexture') in file 'tank.g3d'...\n"),
              std::string::npos);
    EXPECT_NE(log.find("[W] can't open .g3d-file: " + folderPath + "\\gfx\\" + outsideName + "...\n"),
              std::string::npos);

    // Reloading keeps one mesh list per type.
    LoadMeshes();
    // Rows 0, 1 and 5 have meshes. A reload that added new lists beside the old ones would make
    // this 6.
    EXPECT_EQ(g_typeMeshes.size(), 3u);
}

TEST_F(ItemDbLoading, MeshFileWithoutSections)
{
    std::filesystem::create_directories(folder.path() + "/gfx");
    ASSERT_TRUE(CG3DWriter{}.writeFile((folder.path() + "/gfx/empty.g3d").c_str()));
    Row empty;
    empty.meshFile = text("empty.g3d");
    addRow(writer, empty);
    write();
    ASSERT_TRUE(LoadItemDb());
    LoadMeshes();
    EXPECT_EQ(g_itemDb.getLong(0, kIdbColMeshes, 0), 0);
    EXPECT_EQ(g_typeMeshes.size(), 0u);
    // The file opens, so the failure shows up one step later, when a row without a section name
    // asks for the first one.
    EXPECT_NE(test::CapturedLog::joined().find("[W] error retrieving first section in empty.g3d...\n"),
              std::string::npos);
}

// Loading reads the mesh column from the file again, where addRow put 0, so handles set at run
// time are lost. Saving the column before a load and restoring it afterwards carries them over,
// one value per row.
TEST_F(ItemDbLoading, SavedColumnsSurviveAReload)
{
    addRow(writer, Row{});
    addRow(writer, Row{});
    write();
    ASSERT_TRUE(LoadItemDb());
    std::vector<int32_t> values = {7, 9};
    RestoreItemDbColumn(g_itemDb, values, kIdbColMeshes);
    std::vector<int32_t> saved;
    SaveItemDbColumn(g_itemDb, saved, kIdbColMeshes);
    EXPECT_EQ(saved, values);
    ASSERT_TRUE(LoadItemDb());
    EXPECT_EQ(g_itemDb.getLong(1, kIdbColMeshes, 0), 0);
    RestoreItemDbColumn(g_itemDb, saved, kIdbColMeshes);
    EXPECT_EQ(g_itemDb.getLong(1, kIdbColMeshes, 0), 9);
    // The vector still holds 7 and 9 from before; it is overwritten with one 0 per row, not added
    // to.
    SaveItemDbColumn(g_itemDb, saved, 399);  // a column the rows lack
    EXPECT_EQ(saved, (std::vector<int32_t>{0, 0}));
}

// The first call has no earlier file time to compare with, so it answers false. A change is then
// reported once, as the call that reports it also takes the new time as known.
TEST_F(ItemDbLoading, ChangeChecksAnswerFalseFirst)
{
    folder.write("lng/en/tdb_maps.txt", "cols;1\n");
    addRow(writer, Row{});
    write();
    EXPECT_FALSE(HasTextDbChanged());
    EXPECT_FALSE(HasTextDbChanged());
    EXPECT_FALSE(HasItemDbChanged());
    // Five seconds ahead, so the new time differs even where file times are coarse.
    const auto later = std::filesystem::last_write_time(folder.path() + "/bmdb.idb") + std::chrono::seconds(5);
    std::filesystem::last_write_time(folder.path() + "/lng/en/tdb_maps.txt", later);
    std::filesystem::last_write_time(folder.path() + "/bmdb.idb", later);
    EXPECT_TRUE(HasTextDbChanged());
    EXPECT_FALSE(HasTextDbChanged());
    EXPECT_TRUE(HasItemDbChanged());
    EXPECT_FALSE(HasItemDbChanged());
}

}  // namespace
}  // namespace zq
