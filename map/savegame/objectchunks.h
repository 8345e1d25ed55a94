#pragma once
// The objects of a save game: the `[chunks]` chunk. Every object of the main used list and every
// block it owns (paths, build list, command lists with their commands and texts, member lists
// with their items, reference sets, the extension record, the three floats) is written once as a
// record: u16 type, u32 key, u32 size, then the payload field by field. Handle slots carry the
// keys of the blocks they name (0 none), handler words the index in the save games' handler table
// (-1 none), the selection flag, the remembered target, the back-link chain and the line members'
// class words 0. Loading runs in two passes: sm_parseChunks reads and checks every record into
// staging without touching the world; sm_applyChunks then recreates the blocks and the records in
// the current object world and maps every key to the new handle.

#include "map/savegame/memchunks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class CChunkFile;
struct _OBJECT;

// Adds the object and everything it owns to the registry (objects the save skips add nothing).
void sm_collectObjectChunks(CMemChunks& registry, _OBJECT* object);
// Collects every object of the main used list, in list order; without `presentation` (the state
// hash) the effects a window shows are left out.
void sm_collectAllObjectChunks(CMemChunks& registry, bool presentation = true);
// Writes `[chunks]` at the file's current level; false when a write fails.
bool sm_writeChunks(CMemChunks& registry, CChunkFile& file);
// The payload of `[chunks]` for the registry.
// Without presentation (the state hash's bytes), a record leaves out what the drawing and the
// network bookkeeping write: its screen rectangle, its fade and whether it was announced to peers.
std::vector<uint8_t> sm_encodeChunks(CMemChunks& registry, bool presentation = true);

// The records of `[chunks]`, parsed and checked, owning their data; the world is untouched.
class SavedObjects {
public:
    SavedObjects();
    ~SavedObjects();
    SavedObjects(const SavedObjects&) = delete;
    SavedObjects& operator=(const SavedObjects&) = delete;

    int32_t objectCount() const;
    int32_t recordCount() const;

    struct Data;
    std::unique_ptr<Data> data;
};

// Parses the data of `[chunks]`; false with the first fault as text when any record is damaged.
bool sm_parseChunks(const uint8_t* data, size_t size, SavedObjects& out, std::string& fault);
// Recreates the parsed objects and their blocks in the current object world (which the caller
// has reset): pool slots, lists, opsid map, stores; every key becomes the new handle.
void sm_applyChunks(SavedObjects& saved);
// Finds `[chunks]` among the current level's chunks, parses and applies it; false (the fault in
// *fault, the world untouched) when it is missing or damaged.
bool sm_readObjects(CChunkFile& file, std::string* fault = nullptr);

// A canonical text of the main pool: every object of the main used list with its record and
// everything the record owns, handles replaced by what they name.
std::string sm_dumpObjectWorld();

}  // namespace zq
