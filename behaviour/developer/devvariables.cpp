// The developer variables and their access by number.
#include "behaviour/developer/devvariables.h"

#include "behaviour/events/eventservice.h"
#include "objects/motion/moverequest.h"

#include <type_traits>
#include <variant>

namespace zq {

// Gives access by number to the typed fields of one global record. A single lookup turns a number
// into a pointer held in a variant, and setting, reading and testing for existence all go through
// it, so a case added there serves all three. Path smoothing lives outside the record, and the
// event log switch is also held by the event service, so a reset has to restore both separately.
DevVariables g_devVars;

namespace {

using VariableRef = std::variant<std::monostate, bool*, uint8_t*, int16_t*, uint16_t*, int32_t*>;

VariableRef variableByNumber(int32_t number)
{
    // The pointer type returned decides how the value is stored and read. A number without a case
    // gives the empty alternative, which callers take as unknown.
    DevVariables& v = g_devVars;
    switch (number) {
    case 0: return &v.overlayDebug;
    case 1: return &v.mapDrawDebug;
    case 2: return &v.spare2;
    case 4: return &v.spare4;
    case 5: return &v.spare5;
    case 0x103: return &v.spare259;
    case 0x104: return &v.movementDebug;
    case 0x216: return &v.spare534;
    case kDbgEventListLog: return &v.eventListLog;
    case kDbgReloadMeshes: return &v.reloadMeshes;
    case 0x223: return &v.spare547;
    case kDbgGraphZoomX: return &v.graphZoomX;
    case kDbgGraphZoomY: return &v.graphZoomY;
    case kDbgPathSmoothing: return &moveOrderSettings().smoothing;
    case 0x100: return &v.panelFrameOverlay;
    case kDbgPathOverlay: return &v.pathOverlay;
    case 0x102: return &v.splitImagePreviews;
    case 0x105: return &v.objectDumps;
    case kDbgReferenceLines: return &v.referenceLines;
    case 0x201: return &v.lineOfFireOverlay;
    case kDbgShotTargetMarker: return &v.shotTargetMarker;
    case kDbgShapeTest: return &v.shapeTest;
    case 0x204: return &v.commandQueueText;
    case kDbgObjectText: return &v.objectText;
    case kDbgWeaponPoints: return &v.weaponPoints;
    case kDbgNoDamage: return &v.noDamage;
    case 0x208: return &v.buildingGridOverlay;
    case 0x209: return &v.minTileInfo;
    case 0x210: return &v.resourceNetOverlay;
    case 0x211: return &v.minTileOverdrawDebug;
    case kDbgThreadLocks: return &v.threadLocks;
    case kDbgGfxPoints: return &v.gfxPoints;
    case 0x212: return &v.textureStats;
    case 0x213: return &v.fogGridOverlay;
    case 0x215: return &v.firedEventWindow;
    case kDbgHideShapes: return &v.hideShapes;
    case kDbgDamageText: return &v.damageText;
    case 0x21D: return &v.hideResourceBar;
    case kDbgParticleDensity: return &v.particleDensity;
    case kDbgCommandListLog: return &v.commandListLog;
    case kDbgComputerPlayer: return &v.computerPlayer;
    case 0x221: return &v.statisticsOverlay;
    case kDbgOpeningScene: return &v.openingScene;
    case 0x224: return &v.engineFlagBit31;
    case 0x226: return &v.drawFlags;
    case 0x227: return &v.layerHideMask;
    case 0x300: return &v.sectorDump;
    default: return {};
    }
}

// The kinds of variable that store 1 for any non-zero value.
bool isFlag(int32_t number)
{
    // Kept apart from the lookup, so a new on/off variable needs an entry in both. Without one
    // here, setting 256 on a uint8_t field would store 0, since the cast keeps only the low 8
    // bits.
    switch (number) {
    case 3: case 5:
    case 0x101: case 0x102: case 0x103: case 0x104: case 0x105:
    case 0x200: case 0x201: case 0x202: case 0x204: case 0x205: case 0x206: case 0x207: case 0x208:
    case 0x209: case 0x210: case 0x211: case 0x213: case 0x214: case 0x215: case 0x216: case 0x217:
    case 0x218:
        return true;
    default:
        return false;
    }
}

}  // namespace

void SetDevVariable(int32_t number, int32_t value)
{
    if (isFlag(number) && value != 0)
        value = 1;
    std::visit(
        [value](auto field) {
            // The empty alternative cannot be dereferenced, so it is excluded at compile time, and
            // setting an unknown number changes nothing.
            if constexpr (!std::is_same_v<decltype(field), std::monostate>)
                *field = static_cast<std::remove_pointer_t<decltype(field)>>(value);
        },
        variableByNumber(number));
    // Derived from the stored field, after any narrowing: a density of 50 gives a factor of 0.5.
    // Code that writes the field directly must update the factor too.
    if (number == kDbgParticleDensity)
        g_devVars.particleDensityFactor = float(g_devVars.particleDensity) / 100.0f;
    else if (number == kDbgEventListLog)
        eventService().setLogSwitch(g_devVars.eventListLog);
}

bool IsDevVariable(int32_t number)
{
    return !std::holds_alternative<std::monostate>(variableByNumber(number));
}

int32_t GetDevVariable(int32_t number)
{
    return std::visit(
        [](auto field) -> int32_t {
            // An unknown number reads as 0, just like a variable that is 0; IsDevVariable tells
            // the two apart.
            if constexpr (std::is_same_v<decltype(field), std::monostate>)
                return 0;
            else
                return int32_t(*field);
        },
        variableByNumber(number));
}

void ResetDevVariables()
{
    // A fresh record brings back the initial values, the density factor included. The two lines
    // after it cover what is held elsewhere.
    g_devVars = DevVariables{};
    moveOrderSettings().smoothing = true;
    eventService().setLogSwitch(0);
}

}  // namespace zq
