// The developer variables and their access by number.
#include "app/devvariables.h"

#include <type_traits>
#include <variant>

namespace zq {

// Looks up a developer variable by its number and reads or writes the matching field of the shared
// g_devVars. Setter and getter both go through variableByNumber, so a number without a case there
// is ignored on write and reads as 0.
DevVariables g_devVars;

namespace {

using VariableRef = std::variant<std::monostate, uint8_t*, int16_t*, uint16_t*, int32_t*>;

// The variant keeps each field's own width; a field of another type needs its pointer added to
// VariableRef.
VariableRef variableByNumber(int32_t number)
{
    DevVariables& v = g_devVars;
    switch (number) {
    case 0x100: return &v.panelFrameOverlay;
    case 0x102: return &v.splitImagePreviews;
    case 0x105: return &v.objectDumps;
    case 0x201: return &v.lineOfFireOverlay;
    case 0x204: return &v.commandQueueText;
    case 0x208: return &v.buildingGridOverlay;
    case 0x209: return &v.minTileInfo;
    case 0x210: return &v.resourceNetOverlay;
    case 0x212: return &v.textureStats;
    case 0x213: return &v.fogGridOverlay;
    case 0x215: return &v.firedEventWindow;
    case 0x21D: return &v.hideResourceBar;
    case 0x221: return &v.statisticsOverlay;
    case 0x224: return &v.engineFlagBit31;
    case 0x226: return &v.drawFlags;
    case 0x227: return &v.layerHideMask;
    case 0x300: return &v.sectorDump;
    default: return {};
    }
}

}  // namespace

void SetDevVariable(int32_t number, int32_t value)
{
    std::visit(
        [value](auto field) {
            // The cast keeps only the field's low bits: 256 written to the uint8_t behind 0x201
            // stores 0, which leaves it off.
            if constexpr (!std::is_same_v<decltype(field), std::monostate>)
                *field = static_cast<std::remove_pointer_t<decltype(field)>>(value);
        },
        variableByNumber(number));
}

int32_t GetDevVariable(int32_t number)
{
    return std::visit(
        [](auto field) -> int32_t {
            // Widening follows the field's signedness: after writing -1, 0x212 reads -1 but 0x226
            // reads 65535.
            if constexpr (std::is_same_v<decltype(field), std::monostate>)
                return 0;
            else
                return int32_t(*field);
        },
        variableByNumber(number));
}

}  // namespace zq
