#pragma once
// The numbered developer variables that the in-game frame, its overlays and game code read, set
// and read by number from the developer console ("dbgsetvar", "dbggetvar").

#include <cstdint>

namespace zq {

// Numbers of the variables game code reads.
inline constexpr int32_t kDbgNoDamage = 519;     // non-zero: hits do no damage
inline constexpr int32_t kDbgDamageText = 538;   // the damage text: 0 none, 1, 2, other the long form
inline constexpr int32_t kDbgPathSmoothing = 3;  // non-zero (the start value): paths are smoothed
inline constexpr int32_t kDbgPathOverlay = 257;  // the paths of the selected objects and their corners
inline constexpr int32_t kDbgShotTargetMarker = 514;  // non-zero: a marker at every fired shot's target point
inline constexpr int32_t kDbgShapeTest = 515;    // 2: the map shape under the mouse shows its overlay
inline constexpr int32_t kDbgHideShapes = 536;   // non-zero: no map shape is drawn
inline constexpr int32_t kDbgParticleDensity = 542;  // the particle density in hundredths (100 at start)
inline constexpr int32_t kDbgCommandListLog = 543;   // non-zero: the scripts' command-list orders write "[CL]" log lines
inline constexpr int32_t kDbgComputerPlayer = 544;   // non-zero: the sample level's script plays party 2
inline constexpr int32_t kDbgOpeningScene = 546;     // non-zero: the sample level's script plays its opening scene
inline constexpr int32_t kDbgEventListLog = 537;     // non-zero: the event lists of selected objects write "[el]" lines
inline constexpr int32_t kDbgReloadMeshes = 539;     // non-zero: dbgreloadidb reloads the meshes instead of keeping two columns
inline constexpr int32_t kDbgStatisticsOverlay = 545; // 0 off, 1 frame rate, 2 full, 3 the statistics graphs
inline constexpr int32_t kDbgGraphZoomX = 552;       // the statistics graphs' zoom sliders, 0 to 100 (50 neutral)
inline constexpr int32_t kDbgGraphZoomY = 553;
// The object debug overlay's switches (besides 515, 261 and 257).
inline constexpr int32_t kDbgReferenceLines = 512;
inline constexpr int32_t kDbgObjectText = 517;
inline constexpr int32_t kDbgWeaponPoints = 518;
inline constexpr int32_t kDbgThreadLocks = 532;
inline constexpr int32_t kDbgGfxPoints = 535;

// Bits of the developer draw-flag word.
inline constexpr uint16_t kDrawFlagPipeTest = 0x40;     // the pipe test runs instead of the frame
inline constexpr uint16_t kDrawFlagAllToNcvp = 0x400;   // every object processed one tick in 32
inline constexpr uint16_t kDrawFlagVertexCacheText = 0x800;
// Bits of the layer-hide mask.
inline constexpr int32_t kHideObjects = 0x08;
inline constexpr int32_t kHideGround = 0x20;

struct DevVariables {
    int16_t overlayDebug = 0;        // 0x000 (0)
    int16_t mapDrawDebug = 0;        // 0x001 (1)
    int16_t spare2 = 0;              // 0x002 (2)
    int32_t spare4 = 0;              // 0x004 (4)
    uint8_t spare5 = 0;              // 0x005 (5), a flag
    uint8_t spare259 = 0;            // 0x103 (259), a flag
    uint8_t movementDebug = 0;       // 0x104 (260), a flag
    uint8_t spare534 = 0;            // 0x216 (534), a flag
    int16_t eventListLog = 0;        // 0x219 (537): also the event service's "[el]" switch
    int16_t reloadMeshes = 0;        // 0x21B (539)
    int16_t spare547 = 0;            // 0x223 (547)
    int16_t graphZoomX = 50;         // 0x228 (552)
    int16_t graphZoomY = 50;         // 0x229 (553)
    float particleDensityFactor = 1.0f;  // 542 / 100, set together with particleDensity
    int32_t panelFrameOverlay = 0;   // 0x100
    uint8_t pathOverlay = 0;         // 0x101 (257)
    uint8_t splitImagePreviews = 0;  // 0x102
    uint8_t objectDumps = 0;         // 0x105 (261): also the route requests of the object overlay
    uint8_t referenceLines = 0;      // 0x200 (512): the object overlay's reference lines
    uint8_t lineOfFireOverlay = 0;   // 0x201
    uint8_t shotTargetMarker = 0;    // 0x202 (514), a flag: the effect marker at fired shots' target points
    int16_t shapeTest = 0;           // 0x203 (515): 2 shows the editing overlay of the shape under the mouse
    uint8_t commandQueueText = 0;    // 0x204
    uint8_t objectText = 0;          // 0x205 (517): the object overlay's text blocks
    uint8_t weaponPoints = 0;        // 0x206 (518): weapon points and direction lines
    uint8_t noDamage = 0;            // 0x207 (519), a flag: stored as 0 or 1
    uint8_t buildingGridOverlay = 0; // 0x208
    uint8_t minTileInfo = 0;         // 0x209
    uint8_t minTileOverdrawDebug = 0; // 0x211 (529): the overdraw queue drawn as a grey overlay
    uint8_t resourceNetOverlay = 0;  // 0x210
    uint8_t threadLocks = 0;         // 0x214 (532): the script thread that holds each object
    uint8_t gfxPoints = 0;           // 0x217 (535): the graphics points of the types
    int16_t textureStats = 0;        // 0x212
    uint8_t fogGridOverlay = 0;      // 0x213
    uint8_t firedEventWindow = 0;    // 0x215
    uint8_t hideShapes = 0;          // 0x218 (536), a flag: the map shapes are not drawn
    int16_t damageText = 0;          // 0x21A (538)
    int16_t hideResourceBar = 0;     // 0x21D
    int32_t particleDensity = 100;   // 0x21E (542): emitter rates and particle counts scale by value / 100
    uint8_t commandListLog = 0;      // 0x21F (543): the scripts' command-list orders are logged
    uint8_t computerPlayer = 0;      // 0x220 (544): the sample level's script plays party 2
    int16_t statisticsOverlay = 0;   // 0x221: 0 off, 1 frame rate, 2 full
    uint8_t openingScene = 0;        // 0x222 (546): the sample level's script plays its opening scene
    int16_t engineFlagBit31 = 0;     // 0x224
    uint16_t drawFlags = 4;          // 0x226
    int32_t layerHideMask = 0;       // 0x227
    int16_t sectorDump = 0;          // 0x300: 0 off, 1 to 9 a grid or list
};
extern DevVariables g_devVars;

// dbgsetvar: stores the value at the variable's width (a byte or 16 bits keep the low bits, a flag
// stores 1 for any non-zero value); nothing for a number outside the table. 542 also stores the
// value / 100 as a float, 537 also sets the event service's log switch. Path smoothing (3)
// is the move orders' own switch (objects/motion/moverequest.h).
void SetDevVariable(int32_t number, int32_t value);
// dbggetvar: the variable's value (a byte from 0 to 255, 16 bits with their sign, the draw-flag
// word without); 0 for a number outside the table.
int32_t GetDevVariable(int32_t number);
// Whether the number names a variable.
bool IsDevVariable(int32_t number);
// Every variable back to its start value.
void ResetDevVariables();

}  // namespace zq
