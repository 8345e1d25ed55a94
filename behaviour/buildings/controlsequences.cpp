// Control sequences of building tile groups, run at the building's place through the running
// level's tile commands, and the tile-group steps of the building update.
#include "behaviour/buildings/controlsequences.h"

#include "behaviour/animation/animchannels.h"
#include "behaviour/buildings/complexes.h"
#include "behaviour/buildings/tganimstates.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/leveltilecommands.h"
#include "map/tilegroups/tilegroups.h"
#include "objects/drawing/animcounter.h"
#include "objects/messages/objectmessages.h"
#include "objects/placed/opstable.h"
#include "zqgen_lib/geometry/rect.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/time/gametime.h"

#include <climits>
#include <memory>
#include <string>

namespace zq {

namespace {

constexpr const char* kVariantPrefix = "CTYPE_";
constexpr const char* kControls = "c_controls";
constexpr const char* kDefault = "c_default";
constexpr const char* kDestroy = "c_destroy";
constexpr int16_t kStateActive = 2;
constexpr uint32_t kAttr2Removing = 1u << 29;

// What a control sequence of a building runs with: the sequence, the group its commands run on
// (the variant's "c_controls" for a default sequence, else none), the tile-set slot and the
// offset that puts the building's own sub-group on its position.
struct ControlSequence {
    CTileGroup* sequence = nullptr;
    CTileGroup* target = nullptr;
    int16_t slot = -1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// The building's complex: in the slot the caller names when that one has it, else in the first.
CTileGroup* buildingComplex(int32_t type, int16_t groupIndex, int16_t& slot)
{
    CTileGroup* complex = nullptr;
    if (groupIndex >= 0 && groupIndex < CTileGroups::kTableCount) {
        int16_t anywhere = -1;
        complex = complexFind(type, &anywhere);
        if (complex && g_tileGroupTables[groupIndex].find(complex->name.c_str())) {
            slot = groupIndex;
            return g_tileGroupTables[groupIndex].find(complex->name.c_str());
        }
        slot = anywhere;
        return complex;
    }
    return complexFind(type, &slot);
}

// Finds the named sequence of the building's variant (its control code, "01" when empty), else
// the tile set's default one; false without the building's own sub-group or without a sequence.
bool findSequence(const char* name, _OBJECT& object, int32_t type, int16_t groupIndex, ControlSequence& out)
{
    if (!object.controlCode[0]) {
        object.controlCode[0] = '0';
        object.controlCode[1] = '1';
    }
    int16_t slot = -1;
    CTileGroup* complex = buildingComplex(type, groupIndex, slot);
    if (!complex || slot < 0 || !name)
        return false;
    const std::string variantName = std::string(kVariantPrefix) + object.controlCode[0] + object.controlCode[1];
    CTileGroup* variant = complex->findSubGroup(variantName.c_str(), false);
    if (!variant)
        return false;
    CTileGroup* controls = variant->findSubGroup(kControls, false);
    CTileGroup* sequence = controls ? controls->findSubGroup(name, false) : nullptr;
    CTileGroup* target = nullptr;
    if (!sequence) {
        const CTileGroup* defaults = g_tileGroupTables[slot].find(kDefault);
        sequence = defaults ? defaults->findSubGroup(name, true) : nullptr;
        target = controls;
    }
    const CIdString* names = objectTypeNames();
    const char* typeName = names ? names->getName(type) : nullptr;
    const CTileGroup* own = typeName ? variant->findSubGroup(typeName, false) : nullptr;
    if (!own || !sequence)
        return false;
    _rect bounds;
    own->getBounds(bounds, true, true);
    if (bounds.x1 <= bounds.x0 || bounds.y1 <= bounds.y0)
        return false;
    out.sequence = sequence;
    out.target = target;
    out.slot = slot;
    out.offsetX = int32_t(objectMapX(object)) - (bounds.x0 + (bounds.x1 - bounds.x0 + 1) / 2);
    out.offsetY = int32_t(objectMapY(object)) - (bounds.y0 + (bounds.y1 - bounds.y0 + 1) / 2);
    return true;
}

// Runs the window [start, start + length) of the sequence with the running level's tile commands
// (a level without installed ones gets its own for the call); true when it ran to its end.
bool runSequence(const ControlSequence& found, const _OBJECT& object, int32_t start, int32_t length)
{
    CLevelTileCommands* commands = currentTileCommands();
    std::unique_ptr<CLevelTileCommands> own;
    if (!commands) {
        CLevelData* level = currentLevelData();
        if (!level)
            return false;
        own = std::make_unique<CLevelTileCommands>(*level, buildingGrid());
        commands = own.get();
    }
    const TileCommandContext saved = commands->context;
    commands->context = TileCommandContext{found.offsetX, found.offsetY, object.sObjNr, object.sParty};
    const int32_t previousSlot = commands->level().currentTileSet();
    const bool finished = found.sequence->runCommands(*commands, found.slot, start, length, found.target);
    commands->level().setCurrentTileSet(previousSlot);
    commands->context = saved;
    return finished;
}

bool channelRunning(const _OBJECT& object, int32_t channel)
{
    const int16_t mode = object.animChannels[channel].sMode;
    return mode != kAnimStopped && mode != kAnimFinished && mode != kAnimNeverStarted;
}

}  // namespace

int32_t do_obj_getControlPoint(const char* name, _OBJECT* object, int16_t typeEntry, int16_t groupIndex)
{
    if (!object)
        return 0;
    ControlSequence found;
    if (!findSequence(name, *object, typeEntry, groupIndex, found))
        return 0;
    return runSequence(found, *object, 0, INT_MAX) ? 1 : 0;
}

int32_t do_obj_placeControls(_OBJECT* object, const char* name)
{
    if (!object)
        return 0;
    return do_obj_getControlPoint(name, object, object->sGroup, -1);
}

void do_tg_animateRemoval(_OBJECT* object, int16_t typeEntry, int16_t groupIndex)
{
    if (!object)
        return;
    const int32_t elapsed = getGameTimeElapsed();
    ControlSequence found;
    if (findSequence(kDestroy, *object, typeEntry, groupIndex, found) &&
        !runSequence(found, *object, object->lCounter, elapsed)) {
        object->lCounter += elapsed;
        return;
    }
    object->sState = kStateActive;
    if (objectsOnHostPath())
        object->lObjAttribs2 &= ~kAttr2Removing;
    object->lCounter += elapsed;
}

void do_tg_applyCommandTile(const char* name, _OBJECT* object, int32_t index)
{
    const TileCommandRequest& request = tileCommandRequest();
    CLevelData* level = currentLevelData();
    if (!object || !level || request.mode == 0)
        return;
    CTileGroup* group = request.group;
    int32_t slot = request.value;
    if (name) {
        int16_t found = -1;
        group = index >= 0 && index < CTileGroups::kTableCount ? g_tileGroupTables[index].find(name) : nullptr;
        if (group)
            found = int16_t(index);
        else
            group = findTileGroupInTables(name, &found);
        slot = found;
    }
    if (!group || slot < 0)
        return;
    const int32_t previous = level->currentTileSet();
    level->setCurrentTileSet(slot);
    level->clearTileGroup(*group, request.x / 32, request.y / 32, nullptr, false);
    level->setCurrentTileSet(previous);
}

void do_tg_placeChannelFrames(_OBJECT* object)
{
    if (!object)
        return;
    for (int32_t channel = 0; channel < kSpriteChannels; ++channel) {
        const int16_t frame = channelFrame(*object, channel);
        int16_t& placed = channelPrevFrame(*object, channel);
        if (!channelRunning(*object, channel) && frame == placed)
            continue;
        do_tg_changePiece(-1, object, placed, frame, channel);
        placed = frame;
    }
}

}  // namespace zq
