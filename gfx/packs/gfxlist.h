#pragma once
// Graphics lists: the sections of "DynGFX.ini" in the game folder name graphics packs and the
// frames to take from them; loading a pack fills the animation tables (sprites, shadows, alpha
// pictures by frame number). Packs, lists and the ini come with mods: a bad entry is logged and
// skipped, the rest loads.
//
// Pack file (the graphics folder followed by the pack name): u16 entry count, u16 unused, then
// per entry 260 bytes of zero-terminated name and a u32 offset of its TGA from the file's start.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/sprites/puregfx.h"

namespace zq {

class CIdString;

inline constexpr int32_t kAnimTableSize = 25600;
inline constexpr int32_t kGfxPackNameSize = 260;
inline constexpr int32_t kGfxPackEntrySize = 264;

// The three parallel tables of sprite pointers indexed by frame number (not owning).
struct AnimTables {
    PUREGFX* sprites[kAnimTableSize] = {};
    PUREGFX* shadows[kAnimTableSize] = {};
    PUREGFX* alphas[kAnimTableSize] = {};

    // Frees every sprite the tables hold and empties them.
    void freeAll();
};

// Entry types of a graphics list line.
enum : int16_t {
    GFXENTRY_UNKNOWN = -1,
    GFXENTRY_NO_SHADOW = 0,
    GFXENTRY_FLYINGSHADOW = 1,
    GFXENTRY_GROUNDSHADOW = 2,
    GFXENTRY_RENDERSHADOW4 = 5,
    GFXENTRY_ALPHA4 = 6,
    GFXENTRY_DELTA2 = 7,
    GFXENTRY_EXACTDELTA2_CONT = 8,
    GFXENTRY_UNCOMPRESSED = 9,
    GFXENTRY_ADDSUB_OPTIMIZED = 10,
    GFXENTRY_CONVERT2_FOWSHAPE = 11,
    GFXENTRY_LOAD_ON_3DCARD = 12,
    GFXENTRY_LOAD_ON_3DCARD_NOBORDER = 13,
    GFXENTRY_LOAD_ON_3DCARD_SINGLE = 14,
};

struct GfxListEntry {
    std::string pszName;
    int16_t sFirst = 0;
    int16_t sLast = 0;
    int16_t sTarget = 0;
    int16_t sAnimStep = 1;
    int16_t sAnimEvery = 1;
    int16_t sFileStep = 1;
    int16_t sFileEvery = 1;
    int16_t sDeltaStep = 0;
    int16_t sDeltaEvery = 1;
    int32_t lHasShadow = 0;
    int16_t sParam1 = 0;
    int16_t sParam2 = 0;
    int32_t lFlying = 0;
    int32_t lModProc = -1;
    int32_t lModValue = 0;
    int16_t sType = GFXENTRY_NO_SHADOW;
    int16_t sSecond = 0;
    int16_t sSecondParam = 0;

    // Same frames, numbers and steps.
    bool sameFrames(const GfxListEntry& other) const;
};

struct GfxPackNode {
    std::string name;  // upper case
    std::vector<GfxListEntry> entries;
};

// What a section (or several) of the graphics list loaded; the application compacts the pixels
// of its frames into the memory block.
struct CGfxList {
    uint8_t* pMemBlock = nullptr;
    int32_t lMemBlockSize = 0;
    std::vector<std::unique_ptr<GfxPackNode>> packs;
};

// Where packs are read and what their frames become.
struct GfxPackSettings {
    std::string folder = "GFX\\";  // the graphics folder, below the game folder
    int32_t shadowScale = 2;        // values below 1 do not shrink
    int32_t displayFormat = 2;      // 0 = 0655, 1 = 0565, 2 = 1555
    // The program's settings: g_gfxFolderName, the shadow minification, the pixel layout.
    static GfxPackSettings fromProgram();
};

// The animation base of an ANIM_ name (NO_ANIM -255); -1 for an unknown name.
int32_t gfxAnimBase(const char* name);
// The entry type of a name; -1 for an unknown name.
int16_t gfxEntryType(const char* name);
// The value of a MODPROC_ name; -1 for an unknown name.
int32_t gfxModProc(const char* name);

// Calls visit(pack frame, table number, second number) for every frame of the entry, stepping the
// frame and the numbers by the entry's every/step rules.
void forEachGfxEntryFrame(const GfxListEntry& entry, const std::function<void(int32_t, int32_t, int32_t)>& visit);

// Appends the entries of a section of "DynGFX.ini" in the game folder.
void LoadGFXList(CGfxList& list, const char* section);
// Walks the ".3DB" blocks of a section (nothing is kept).
void Load3DBList(const char* section);
void LoadGFXListById(const CIdString& typeNames, int32_t number, CGfxList& list);
void Load3DBListById(const CIdString& typeNames, int32_t number);

bool LoadGFXPack(const GfxPackNode& pack, AnimTables& tables, const GfxPackSettings& settings);
void LoadGFXPacks(const CGfxList& list, AnimTables& tables, const GfxPackSettings& settings);
// Loads pack number next and advances it; false past the last pack.
bool LoadNextGFXPack(const CGfxList& list, size_t& next, AnimTables& tables, const GfxPackSettings& settings);
void UnloadGFXList(CGfxList& list);

class CGfxLoader {
public:
    CGfxLoader() = default;
    virtual ~CGfxLoader() = default;
};

}  // namespace zq
