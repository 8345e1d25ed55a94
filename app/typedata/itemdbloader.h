#pragma once
// Loading of the item database "bmdb.idb" and what is made from it: the native handlers bound to
// "fn:" cells, the merged flag lists, the per-type tables, the item database's sounds and the
// meshes of the types; the text databases of the chosen language; and the change checks of the
// developer console.
//
// Columns read here:
//   77 sound file below "SFX\"        78 the sound buffer's float setting
//   79 copies of the sound buffer     118 volume of the sound buffer
//   119 non-zero: a streamed sound     154 flag values, or-ed into the first value
//   166 scale factor of the meshes     168 mesh section in the ".g3d" file
//   169 ".g3d" file below "gfx\"       170 (written) handle of the type's meshes
//   184 (written) handle of the texture reference of the type's meshes
//   250 non-zero: no sound and no meshes for the row
//   351 up to three tile-group names

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CIdString;
class CItemDb;
class CSoundEngine;

inline constexpr int16_t kIdbColSoundFile = 77;
inline constexpr int16_t kIdbColSoundVolume = 78;   // float factor, the buffer's base volume
inline constexpr int16_t kIdbColSoundDelay = 79;    // minimum delay between two plays, ms
inline constexpr int16_t kIdbColSoundCopies = 118;
inline constexpr int16_t kIdbColSoundLoop = 119;    // not 0: a looped effect
inline constexpr int16_t kIdbColFlags = 154;
inline constexpr int16_t kIdbColMeshScale = 166;
inline constexpr int16_t kIdbColMeshSection = 168;
inline constexpr int16_t kIdbColMeshFile = 169;
inline constexpr int16_t kIdbColMeshes = 170;
inline constexpr int16_t kIdbColMeshTexture = 184;
inline constexpr int16_t kIdbColNoSoundNoMeshes = 250;
inline constexpr int16_t kIdbColTileGroups = 351;

inline constexpr const char* kItemDbFileName = "bmdb.idb";

// Reads "bmdb.idb" from the current directory into g_itemDb and prepares it. False when the file
// cannot be opened or is damaged (the database then keeps what it held); nothing is raised, and
// ItemDbLoadProblem says why.
bool LoadItemDb();
// Why the last LoadItemDb failed, naming the file and, for a damaged file, the byte where the damage
// was found ("bmdb.idb is damaged at byte 18 (the file has 20 bytes): bad class count 18"); empty
// after one that succeeded.
const std::string& ItemDbLoadProblem();

// The preparation steps of LoadItemDb on any database: parameter sources, the check of the type
// rows' handler cells, handler binding, flag merging and (when the number of rows changed) the
// per-type tables.
void PrepareItemDb(CItemDb& db, const CIdString& handlerNames, const CIdString& groupNames);

// Replaces every text value beginning with "fn:" (without case) by an integer cell holding the
// handle registered under that text in handlerNames, or 0 when the text is not there.
void BindHandlerCells(CItemDb& db, const CIdString& handlerNames);
// Or-s all values of column 154 into its first value, for rows with two or more values.
void MergeFlagCells(CItemDb& db);
// Resizes the per-type tables when the number of rows differs from the last rebuild.
void ResizeTypeTables(const CItemDb& db, const CIdString& groupNames);
// (Re)builds the tile-group lists and the complex names of every row.
void BuildTypeTileGroups(const CItemDb& db);
void BuildComplexNames(const CItemDb& db, const CIdString& groupNames);
// Frees the tile-group lists and clears the complex names (level teardown); the next preparation of
// a database builds them again.
void FreeTypeTileGroupsAndNames();

// Loads the sounds of the item database into the engine (category 0x10000000).
void LoadSounds(CSoundEngine& engine, const CItemDb& db);
void LoadSounds();

// Loads the meshes of every type with a ".g3d" file.
void LoadMeshes(CItemDb& db);
void LoadMeshes();

// Reloads the general and map texts of the chosen language.
void LoadTextDbs();
// The first load of all text databases, as the initialisation performs it.
void LoadAllTextDbs();

// Whether "bmdb.idb" / the chosen language's "tdb_maps.txt" changed on disk since the last call;
// the first call only remembers the time and answers false.
bool HasItemDbChanged();
bool HasTextDbChanged();

// The first integer of a column of every row (0 without a value), and back as single integer cells.
void SaveItemDbColumn(const CItemDb& db, std::vector<int32_t>& values, int16_t column);
void RestoreItemDbColumn(CItemDb& db, const std::vector<int32_t>& values, int16_t column);

}  // namespace zq
