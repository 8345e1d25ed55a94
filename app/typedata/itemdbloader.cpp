// Loading the item database and what is made from it (handler cells, flag lists, per-type tables,
// sounds, meshes), the text databases and the change checks.
#include "app/typedata/itemdbloader.h"

#include <cstring>
#include <string>

#include "app/typedata/idtables.h"
#include "behaviour/party/party.h"
#include "app/settings/settings.h"
#include "app/typedata/typetables.h"
#include "behaviour/events/eventparams.h"
#include "behaviour/handlers/typehandlers.h"
#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxlist.h"
#include "map/tilegroups/tilegroups.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/itemdb/textitemdb.h"

namespace zq {

namespace {

// Reads the item database and turns its raw cells into what the game uses at run time. LoadItemDb
// reads the file and hands it to PrepareItemDb, which replaces handler texts by handles, merges
// flag lists and sizes the per-type tables. Sounds and meshes are loaded from the rows by separate
// calls; the meshes go into shared handle tables, and the rows keep their integer handles. Text
// databases are loaded in layers, the chosen language over English for the general texts. Two
// watches remember file times, so that a caller can ask whether a file has changed.
constexpr const char* kComplexPrefix = "Complex_";

// The handler cell of a text cell with the prefix; null for any other cell.
CIDbCell* handlerCellFor(const CIDbCell* cell, const CIdString& handlerNames)
{
    if (!cell || cell->getType() != CIDbCell::kTypeString || !isHandlerText(cell->getString(0)))
        return nullptr;
    // An unregistered text still gives a cell, with handle 0, so no handler text is left behind
    // after binding. The caller takes over the new cell.
    const int32_t handle = handlerNames.getId(cell->getString(0));
    return new CIDbCellLong(handle > 0 ? handle : 0);
}

// Binds the values of a cell list in place (lists inside lists too).
void bindValues(CIDbCell& list, const CIdString& handlerNames)
{
    for (int32_t i = 0; i < list.getCount(); ++i) {
        const auto index = static_cast<int16_t>(i);
        CIDbCell* value = list.getCell(index);
        if (value && value->isMultiValue()) {
            bindValues(*value, handlerNames);
            continue;
        }
        // The new cell is made before the old value is deleted, because the handler name is read
        // from that value.
        if (CIDbCell* bound = handlerCellFor(value, handlerNames)) {
            list.deleteValue(index);
            list.setCell(index, bound);
        }
    }
}

// Callers narrow the row number to int16_t for cell access, which holds for row numbers up to
// 32767.
int32_t rowCount(const CItemDb& db)
{
    return static_cast<int32_t>(db.items.size());
}

// Empties a reference's name and resolution and takes it out of its finder.
void clearReference(CResString& reference)
{
    if (reference.owner())
        reference.owner()->remove(&reference);
    reference.reset();
    reference.setName(nullptr);
}

// Stores value as the single integer cell of a column; false when the row has no such column.
bool storeLong(CItemDb& db, int16_t row, int16_t column, int32_t value)
{
    if (!db.cellSlot(row, column))
        return false;
    CIDbCell* old = db.getCell(row, column);
    // In a list cell the integer takes the place of value 0 instead of replacing the whole cell.
    if (old && old->isMultiValue()) {
        old->deleteValue(0);
        return old->setCell(0, new CIDbCellLong(value));
    }
    db.deleteValue(row, column, 0);
    return db.setCell(row, column, 0, new CIDbCellLong(value));
}

// Remembers the write time seen by the last call. Each call stores the new time, so a change is
// reported once and the next call answers false unless the file changes again.
struct ChangeWatch {
    bool started = false;
    uint64_t lastWrite = 0;

    bool changed(const std::string& gamePath)
    {
        platform::FileInfo info;
        // A file whose information cannot be read counts as time 0. Deleting a watched file is
        // therefore reported as a change, and so is its return.
        const uint64_t time = platform::getFileInfo(platform::resolvePath(gamePath), info) ? info.lastWrite : 0;
        const bool differs = started && time != lastWrite;
        started = true;
        lastWrite = time;
        return differs;
    }
};

ChangeWatch g_itemDbWatch;
ChangeWatch g_textDbWatch;
std::string g_itemDbProblem;

}  // namespace

TypeTables g_typeTables;
// Owns the loaded meshes, while the rows hold integer handles to them in column 170.
// g_typeTextures does the same for texture references with column 184.
CObjectHandles<CMeshes> g_typeMeshes;
CObjectHandles<CResString> g_typeTextures;

void BindHandlerCells(CItemDb& db, const CIdString& handlerNames)
{
    for (const auto& item : db.items) {
        if (!item)
            continue;
        // Taken by reference to the pointer, so that the assignment below replaces the cell in the
        // item itself. List cells stay and have their values bound inside them.
        for (CIDbCell*& cell : item->cells) {
            if (cell && cell->isMultiValue()) {
                bindValues(*cell, handlerNames);
            } else if (CIDbCell* bound = handlerCellFor(cell, handlerNames)) {
                delete cell;
                cell = bound;
            }
        }
    }
}

void MergeFlagCells(CItemDb& db)
{
    for (int32_t row = 0; row < rowCount(db); ++row) {
        const auto item = static_cast<int16_t>(row);
        CIDbCell* cell = db.getCell(item, kIdbColFlags);
        // A single value already is the merged result, so just lists of two or more are touched.
        // The values 1, 4 and 8 put 13 into the first value.
        if (!cell || !cell->isMultiValue() || cell->getCount() < 2)
            continue;
        int32_t flags = 0;
        for (int32_t i = 0; i < cell->getCount(); ++i)
            flags |= cell->getLong(static_cast<int16_t>(i));
        cell->deleteValue(0);
        cell->setCell(0, new CIDbCellLong(flags));
    }
}

void BuildTypeTileGroups(const CItemDb& db)
{
    auto& lists = g_typeTables.tileGroups;
    // Rows beyond the table are left out, so the table must have been resized to the database
    // first, as ResizeTypeTables does.
    for (int32_t row = 0; row < rowCount(db) && row < static_cast<int32_t>(lists.size()); ++row) {
        const auto item = static_cast<int16_t>(row);
        lists[row].reset();
        const int32_t count = db.getCount(item, kIdbColTileGroups);
        if (count <= 0)
            continue;
        lists[row] = std::make_unique<TypeTileGroups>();
        // A row with names gets a full array whose unused or unknown places are null; a row
        // without names keeps a null list. Readers have to allow for both.
        lists[row]->fill(nullptr);
        // Names past kTypeTileGroupCount are ignored. The groups are looked up now and kept as
        // pointers, so the tile-group tables must be filled before this runs.
        for (int32_t i = 0; i < count && i < kTypeTileGroupCount; ++i) {
            const char* name = db.getString(item, kIdbColTileGroups, static_cast<int16_t>(i));
            (*lists[row])[i] = name ? findTileGroupInTables(name, nullptr) : nullptr;
        }
    }
}

void BuildComplexNames(const CItemDb& db, const CIdString& groupNames)
{
    auto& names = g_typeTables.complexNames;
    for (int32_t row = 0; row < rowCount(db) && row < static_cast<int32_t>(names.size()); ++row) {
        // The row number serves as the object type number here. If type 5 is called GROUP_A, row 5
        // gets the name "Complex_GROUP_A"; a type without a name leaves its entry unchanged.
        const char* group = groupNames.getName(row);
        if (!group)
            continue;
        const std::string name = std::string(kComplexPrefix) + group;
        names[row]->setName(name.c_str());
    }
}

void FreeTypeTileGroupsAndNames()
{
    for (auto& list : g_typeTables.tileGroups)
        list.reset();
    // The reference objects themselves stay in the vector, emptied, and are used again by the next
    // build.
    for (auto& name : g_typeTables.complexNames)
        clearReference(*name);
    // The next preparation of a database builds them again, also one of the same size.
    g_typeTables.rows = 0;
}

void ResizeTypeTables(const CItemDb& db, const CIdString& groupNames)
{
    const int32_t rows = rowCount(db);
    // Just the number of rows is compared. A reload with the same count keeps the tile groups and
    // names already built, unless FreeTypeTileGroupsAndNames has set the count to 0 in between.
    if (rows == g_typeTables.rows)
        return;
    // Runs before the resize, so that references cut off by a smaller table have already been
    // taken out of their finder.
    FreeTypeTileGroupsAndNames();
    const auto size = static_cast<size_t>(rows);
    g_typeTables.tileGroups.resize(size);
    auto& names = g_typeTables.complexNames;
    names.resize(size);
    for (auto& name : names) {
        if (!name)
            name = std::make_unique<CResString>();
    }
    for (auto& table : g_typeTables.namedPoints)
        table.resize(size, nullptr);
    g_typeTables.spriteLists.resize(size);
    // Growing a vector fills the new places alone: rows that existed before keep each party's
    // state and enabled flag, and new rows start with state 0 and enabled.
    for (_PARTY& party : g_parties) {
        party.itemStates.resize(size, 0);
        party.itemEnabled.resize(size, true);
    }
    BuildTypeTileGroups(db);
    BuildComplexNames(db, groupNames);
    // Set at the end, because FreeTypeTileGroupsAndNames above resets it to 0.
    g_typeTables.rows = rows;
}

void PrepareItemDb(CItemDb& db, const CIdString& handlerNames, const CIdString& groupNames)
{
    idbSetSources(db, &do_param_getLong, &do_param_getFloat, &do_param_getObjectCounter);
    // The check must come before the binding, which replaces the handler texts by plain numbers.
    CheckTypeHandlerCells(db, handlerNames);
    BindHandlerCells(db, handlerNames);
    MergeFlagCells(db);
    ResizeTypeTables(db, groupNames);
}

bool LoadItemDb()
{
    const std::string path = platform::resolvePath(platform::currentDirectory() + "\\" + kItemDbFileName);
    ItemDbReadError error;
    const bool read = g_itemDb.readFile(path.c_str(), &error);
    g_itemDbProblem.clear();
    // A file that could not be opened has no damage position to report, so its message gives the
    // reason without byte offset and size.
    if (!read && !error.opened)
        g_itemDbProblem = std::string(kItemDbFileName) + " " + error.reason;
    else if (!read)
        g_itemDbProblem = std::string(kItemDbFileName) + " is damaged at byte " + std::to_string(error.offset) +
                          " (the file has " + std::to_string(error.size) + " bytes): " + error.reason;
    // Also runs after a failed read, on what the database still holds. Repeating the steps is
    // harmless there: bound cells are no longer texts, and or-ing the same flags again gives the
    // same value.
    PrepareItemDb(g_itemDb, g_idsHandler, g_idsGroup);
    return read;
}

const std::string& ItemDbLoadProblem()
{
    return g_itemDbProblem;
}

void LoadSounds(CSoundEngine& engine, const CItemDb& db)
{
    // The old effects are released even when sound is switched off, so a call in that state leaves
    // the category empty.
    engine.releaseBuffers(SBA_CAT_SFX);
    if (engine.getFlags() & CSoundEngine::kNoSound)
        return;
    dbgLog("[i] Loading sounds...\n");
    int32_t loaded = 0;
    for (int32_t row = 0; row < rowCount(db); ++row) {
        const auto item = static_cast<int16_t>(row);
        const char* file = db.getString(item, kIdbColSoundFile, 0);
        if (!file || !*file || db.getLong(item, kIdbColNoSoundNoMeshes, 0) != 0)
            continue;
        const std::string path = std::string("SFX\\") + file;
        const uint32_t attributes = SBA_CAT_SFX | (db.getLong(item, kIdbColSoundLoop, 0) != 0 ? SBA_LOOP : 0);
        // The row number is the buffer number, so an object type's number leads straight to its
        // sound. The volume can be set only after this call, when the buffer exists.
        engine.load(row, path.c_str(), attributes, db.getLong(item, kIdbColSoundCopies, 0),
                    db.getLong(item, kIdbColSoundDelay, 0), 0);
        engine.setBufferVolume(row, db.getFloat(item, kIdbColSoundVolume, 0));
        // A buffer that is missing, of another class or without copies is not counted, so the
        // logged total covers just the effects that have at least one copy.
        const auto* effect = dynamic_cast<const CSoundBufferSFX*>(engine.getBuffer(row));
        if (effect && effect->copyCount() > 0)
            ++loaded;
    }
    dbgLog("[i] %d sounds loaded\n", loaded);
}

void LoadSounds()
{
    LoadSounds(g_soundEngine, g_itemDb);
}

bool HasItemDbChanged()
{
    return g_itemDbWatch.changed(platform::currentDirectory() + "\\" + kItemDbFileName);
}

bool HasTextDbChanged()
{
    return g_textDbWatch.changed(platform::currentDirectory() + "\\lng\\" + g_language + "\\tdb_maps.txt");
}

void SaveItemDbColumn(const CItemDb& db, std::vector<int32_t>& values, int16_t column)
{
    values.assign(static_cast<size_t>(rowCount(db)), 0);
    for (int32_t row = 0; row < rowCount(db); ++row)
        values[static_cast<size_t>(row)] = db.getLong(static_cast<int16_t>(row), column, 0);
}

void RestoreItemDbColumn(CItemDb& db, const std::vector<int32_t>& values, int16_t column)
{
    // Stops at the shorter of the two, so values saved from a database with another number of rows
    // can be restored. A row that had no value when saved gets an integer 0, if it has the column.
    for (int32_t row = 0; row < rowCount(db) && row < static_cast<int32_t>(values.size()); ++row)
        storeLong(db, static_cast<int16_t>(row), column, values[static_cast<size_t>(row)]);
}

}  // namespace zq

namespace zq {

namespace {

// Resource name of a mesh texture: byte 1, "tex", byte 1, "gfx\" and the file, byte 1, the texture.
std::string textureResourceName(const char* file, const char* texture)
{
    return std::string("\x01") + "tex" + "\x01" + "gfx\\" + file + "\x01" + texture;
}

// The name of the first sub-chunk of "[meshes]"; empty when there is none.
std::string firstSection(CG3DFile& file)
{
    if (!file.findChunkPath("[meshes]") || !file.gotoSubChunk())
        return {};
    return file.getHeader().name;
}

// Loads the section's texture into the graphics resources and points the meshes at it.
void loadMeshTexture(CItemDb& db, int16_t row, CG3DFile& g3d, CMeshes& meshes, const char* file,
                     const std::string& section)
{
    if (!g3d.findChunkPath("[meshes]", section.c_str()))
        return;
    const char* texture = g3d.readName();
    if (!texture || !*texture)
        return;
    const std::string textureName = texture;
    // The sprite is held by a smart pointer until the list takes it over, so each early return
    // frees it.
    PureGfxPtr sprite(g3d.readTextures(textureName.c_str()));
    if (!sprite) {
        dbgLog("[W] can't read section-texture (section: '%s') in file '%s'...\n", section.c_str(), file);
        return;
    }
    const std::string name = textureResourceName(file, textureName.c_str());
    auto list = std::make_unique<CPureGfxList>();
    list->setAt(0, sprite.release());
    if (g_resGfx.add(name.c_str(), list.get()))
        list.release();  // the resource list owns it now; an earlier list of the name is kept
    const int32_t oldTexture = db.getLong(row, kIdbColMeshTexture, 0);
    const int32_t handle = g_typeTextures.add(std::make_unique<CResString>(name.c_str()));
    // The old handle is released only once the cell holds the new one, so the cell does not refer
    // to a released texture. If the row lacks the column, the new handle is given back instead.
    if (storeLong(db, row, kIdbColMeshTexture, handle))
        g_typeTextures.release(oldTexture);
    else
        g_typeTextures.release(handle);
    // The name is set whether or not the list was added, since a list already registered under the
    // same name serves these meshes too.
    meshes.strName.setName(name.c_str());
    for (const auto& mesh : meshes.meshes)
        mesh->strTexture.setName(name.c_str());
}

// Loads the meshes of one row; false (nothing stored) when the file or section fails.
void loadRowMeshes(CItemDb& db, int16_t row)
{
    const char* file = db.getString(row, kIdbColMeshFile, 0);
    auto meshes = std::make_unique<CMeshes>();
    const std::string folder = platform::currentDirectory();
    const std::string path = folder + "\\gfx\\" + file;
    // The file name comes from the data: it is opened only inside the game folder.
    std::string resolved;
    CG3DFile g3d;
    if (!platform::resolveInRoot(folder, std::string("gfx\\") + file, resolved) ||
        !g3d.open(resolved.c_str(), CChunkFile::kModeMemory)) {
        dbgLog("[W] can't open .g3d-file: %s...\n", path.c_str());
        return;
    }
    const char* sectionCell = db.getString(row, kIdbColMeshSection, 0);
    // An empty or absent section cell selects the first section of the file.
    const std::string section = sectionCell && *sectionCell ? sectionCell : firstSection(g3d);
    if (section.empty()) {
        dbgLog("[W] error retrieving first section in %s...\n", file);
        return;
    }
    if (!g3d.readMeshes(*meshes, section.c_str())) {
        dbgLog("[W] can't read section '%s' in file '%s'...\n", section.c_str(), file);
        return;
    }
    // The count tells a missing scale from a stored 0: without a value the meshes keep the size
    // they have in the file.
    if (db.getCount(row, kIdbColMeshScale) > 0)
        meshes->scale(db.getFloat(row, kIdbColMeshScale, 0));
    // Must run before the meshes are moved into g_typeMeshes, because it writes the texture name
    // into them. A texture that cannot be read does not stop the meshes from being stored.
    loadMeshTexture(db, row, g3d, *meshes, file, section);

    const int32_t oldMeshes = db.getLong(row, kIdbColMeshes, 0);
    const int32_t handle = g_typeMeshes.add(std::move(meshes));
    // Same exchange as for the texture: after a reload the former meshes are released once the
    // cell points to the new ones.
    if (storeLong(db, row, kIdbColMeshes, handle))
        g_typeMeshes.release(oldMeshes);
    else
        g_typeMeshes.release(handle);
}

}  // namespace

void LoadMeshes(CItemDb& db)
{
    for (int32_t row = 0; row < rowCount(db); ++row) {
        const auto item = static_cast<int16_t>(row);
        const char* file = db.getString(item, kIdbColMeshFile, 0);
        // Skipped rows keep the mesh handle they already have; nothing is released for them.
        if (!file || !*file || db.getLong(item, kIdbColNoSoundNoMeshes, 0) != 0)
            continue;
        loadRowMeshes(db, item);
    }
}

void LoadMeshes()
{
    LoadMeshes(g_itemDb);
}

void LoadTextDbs()
{
    const std::string language = g_language;
    // English has to be parsed first for the overwriting pass to work on it. With "en" chosen, the
    // same file is simply parsed twice.
    CTextItemDb::parseTextFile("lng\\en\\tdb_general.txt", g_tdb);
    // The chosen language replaces the English texts it has; English stays for the others.
    CTextItemDb::parseTextFile_overwriteExisting(("lng\\" + language + "\\tdb_general.txt").c_str(), g_tdb);
    CTextItemDb::parseTextFileOverwriting(("lng\\" + language + "\\tdb_maps.txt").c_str());
}

void LoadAllTextDbs()
{
    LoadTextDbs();
    CTextItemDb::parseTextFile("misc\\tdb_misc.txt", g_tdbMisc);
    // The start-up updater stores a newer feed below the write root; it goes before the shipped one.
    const std::string updatedFeed = platform::writePath("misc\\tdb_feed.txt");
    // Exactly one of the two feeds is parsed; they are not merged. An empty write path or an
    // updated file that cannot be opened leads to the shipped feed.
    if (!updatedFeed.empty() && platform::canOpenFile(updatedFeed, false))
        CTextItemDb::parseTextFile(updatedFeed.c_str(), g_tdbFeed);
    else
        CTextItemDb::parseTextFile("misc\\tdb_feed.txt", g_tdbFeed);
}

}  // namespace zq
