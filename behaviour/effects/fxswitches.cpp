// Effect starts and stops, the effect lists of their owners, the emitter switches and bursts.
#include "behaviour/effects/fxswitches.h"

#include "behaviour/drawing/attachpoint.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/effects/effectspawner.h"
#include "behaviour/effects/emitters.h"
#include "commands/session/localparty.h"
#include "gfx/meshes/mesh.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/objext.h"
#include "objects/world/effectrecords.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

#include <unordered_map>
#include <vector>

namespace zq {

namespace {

// The context of the next effect starts.
struct FxContext {
    // When set, x and y replace the caller's point; the forced frame's offset and the spawn offset
    // are still added on top.
    bool overridePosition = false;
    float x = 0.0f;
    float y = 0.0f;
    // Below 0 no frame is forced. Otherwise the type's frame gives an extra offset, turned by
    // rotation, provided a lookup is installed.
    int16_t forcedFrame = -1;
    int16_t rotation = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float offsetZ = 0.0f;
};
// Shared by all starts until it is changed or cleared, so a caller that sets it has to reset it,
// or the next unrelated effect is displaced.
FxContext g_fx;

FxFrameOffsetLookup g_frameOffsets = nullptr;
FxSpawner g_spawner = nullptr;

// An owner's effects: references with the column that made each.
struct OwnedEffect {
    _REFOBJ effect;
    int32_t column = 0;
};
struct EffectList {
    // The object number keys the map but can pass to another object, so the unique id tells whose
    // effects these are.
    int32_t ownerId = -1;
    std::vector<OwnedEffect> effects;
};
std::unordered_map<int16_t, EffectList> g_effectLists;

// The owner's list, emptied when the number now belongs to another object.
EffectList& effectListOf(const _OBJECT& owner)
{
    EffectList& list = g_effectLists[owner.sObjNr];
    if (list.ownerId != owner.lUniqueId) {
        list.ownerId = owner.lUniqueId;
        list.effects.clear();
    }
    return list;
}

_OBJECT* liveEffect(const _REFOBJ& ref)
{
    _OBJECT* effect = getRefObject(ref);
    return effect && !effect->bDeleted && !effect->bDestroyed ? effect : nullptr;
}

void addToEffectList(const _OBJECT& owner, const _OBJECT& effect, int32_t column)
{
    EffectList& list = effectListOf(owner);
    // Entries of ended effects are dropped on each addition, which keeps the list of an owner that
    // starts many effects from growing.
    std::erase_if(list.effects, [](const OwnedEffect& e) { return !liveEffect(e.effect); });
    OwnedEffect entry;
    setRefFromObject(entry.effect, &effect);
    entry.column = column;
    list.effects.push_back(entry);
}

// One effect object through the effect layer. The record the layer takes is the main pool's first
// free one: when it got a new unique id, it is the owner's new effect. A configurable effect (an
// item-database row) reads its values from the entry itself: the type's row, the column and the
// entry's index as its parameter. An entry whose value 11 is set is made without the attachment
// step.
void spawnEffect(int16_t x, int16_t y, uint16_t code, _OBJECT* owner, int16_t type, int32_t column, int32_t entry,
                 bool detached)
{
    CObjectWorld& world = objectWorld();
    // The record the effect takes: the effects' first free one (or, for a spawner that makes world
    // objects, the world's).
    reserveEffectRecords(world);
    // Read before the spawn call: afterwards the record is no longer the first free one and the
    // counter has moved, and the comparison at the end needs both old values.
    _OBJECT* const nextEffect = getFirstObjectPtr(&effectFreeRecords(world));
    const int32_t effectId = effectUniqueIdCounter(world);
    _OBJECT* const next = getFirstObjectPtr(&world.mainFree);
    const int32_t firstId = world.uniqueIdCounter;
    _OBJECT* const parent = otaoParent();
    const uint32_t tag = otaoTag();
    const bool broadcast = otaoBroadcast();
    const int16_t row = otaoParamRow();
    const bool attach = otaoAttach();
    // Every peer starts the same effects itself (the switches are mirrored, not the effects), so
    // neither the parent nor the effect goes to the peers.
    setOtaoBroadcast(false);
    setOtaoParent(owner);
    // Column 283 (0x11B) and entry 2 give the tag 0x011B0002; a configurable effect gets the same
    // number as its parameter. Without an owner the tag is 0, so the effect enters no list.
    setOtaoTag(owner ? (uint32_t(column) << 16) | uint32_t(entry & 0xffff) : 0);
    const bool configurable = isConfigurableOtaoCode(code);
    if (configurable)
        setOtaoParamRow(type);
    setOtaoAttach(attach && !detached);
    const int32_t param = configurable ? int32_t((uint32_t(column) << 16) | uint32_t(entry & 0xffff)) : kOtaoNoParam;
    (g_spawner ? g_spawner : &addOtao)(x, y, code, param);
    // The broadcast switch is restored last: were it on earlier, setOtaoParent could write the old
    // parent's number to the peers.
    setOtaoAttach(attach);
    setOtaoParamRow(row);
    setOtaoTag(tag);
    setOtaoParent(parent);
    setOtaoBroadcast(broadcast);
    // The spawner's result is not used: the effect counts as made when the counter moved and the
    // noted record carries the id that was next. The second test accepts a range of ids, for a
    // spawner that takes several in the world pool. A suppressed effect passes neither test and is
    // not listed.
    if (owner && nextEffect && effectUniqueIdCounter(world) != effectId && nextEffect->lUniqueId == effectId)
        addToEffectList(*owner, *nextEffect, column);
    else if (owner && next && world.uniqueIdCounter > firstId && next->lUniqueId >= firstId &&
             next->lUniqueId < world.uniqueIdCounter)
        addToEffectList(*owner, *next, column);
}

// Picks one weighted group of the effect cell and spawns its entries at (x, y); false when the
// cell holds no entry.
bool startEffectGroup(const CIDbCell* cell, float x, float y, int16_t type, _OBJECT* owner, int32_t column)
{
    const int32_t entries = cell ? cell->getCount() / kFxEntryValues : 0;
    if (entries <= 0)
        return false;
    const auto value = [cell](int32_t entry, int32_t n) { return cell->getLong(int16_t(entry * kFxEntryValues + n)); };
    int32_t total = 0;
    for (int32_t e = 0; e < entries; ++e)
        total += value(e, 0);
    // At least 1, since total is the divisor. If all weights are 0 nothing is picked, yet the
    // result is true because the cell does hold entries.
    total = std::max(total, 1);
    const int32_t r = visualRandom().next() % total;
    int32_t sum = 0;
    int32_t picked = -1;
    for (int32_t e = 0; e < entries && picked < 0; ++e) {
        sum += value(e, 0);
        if (sum > r)
            picked = e;
    }
    if (picked < 0)
        return true;
    // Entries of weight 0 that follow the picked one belong to its group. Weights 3, 0, 2 sum to
    // 5: draws 0 to 2 start entries 0 and 1, draws 3 and 4 start entry 2 alone.
    for (int32_t e = picked; e < entries && (e == picked || value(e, 0) <= 0); ++e) {
        const int32_t code = value(e, 1);
        // Code 0 makes nothing but keeps the group going, so a weighted entry can stand for no
        // effect.
        if (code == 0)
            continue;
        float sx = g_fx.overridePosition ? g_fx.x : x;
        float sy = g_fx.overridePosition ? g_fx.y : y;
        float fx = 0.0f, fy = 0.0f, fz = 0.0f;
        if (g_fx.forcedFrame >= 0 && g_frameOffsets && g_frameOffsets(type, g_fx.forcedFrame, fx, fy, fz)) {
            MeshPoint3D p{fx, fy, fz};
            if (g_fx.rotation != 0)
                rotatePoint2D(g_fx.rotation, nullptr, p);
            // Frame offsets come in tenths of a map unit. Depth is halved for the map and height
            // moves the point up the screen, which is why y and z both go into sy with a minus
            // sign.
            sx += p.x / 10.0f;
            sy += (p.z / kHeightToScreen + p.y * 0.5f) / -10.0f;
        }
        sx += g_fx.offsetX;
        // The spawn call has no height argument, so the height becomes a shift of the map y, up
        // the screen for a positive one.
        sy += g_fx.offsetY - g_fx.offsetZ / kHeightToScreen;
        spawnEffect(int16_t(sx), int16_t(sy), uint16_t(code), owner, type, column, e, value(e, 11) != 0);
    }
    return true;
}

const CIDbCell* typeCell(int32_t type, int32_t column)
{
    // Tested before the casts, since a number beyond 16 bits would wrap to some other row or
    // column.
    if (column <= 0 || column > 0x7fff || type < 0 || type > 0x7fff)
        return nullptr;
    return g_itemDb.getCell(int16_t(type), int16_t(column));
}

bool seenHere(const _OBJECT& object)
{
    return do_obj_isOnScreen(&object, kOnScreenMargin) && isVisibleForLocalParty(&object);
}

int32_t jitter(int32_t amplitude)
{
    return amplitude != 0 ? visualRandom().next() % amplitude * 2 - amplitude : 0;
}

// The attachment of an emitter: 1 the drive direction's point, 2 the aim direction's; the angle of
// that direction in degrees.
AttachPoint emitterAttachment(const _OBJECT& object, int32_t kind, int32_t& angle)
{
    angle = 0;
    if (kind != 1 && kind != 2)
        return {};
    const int32_t direction = kind == 1 ? object.sDriveDirection : object.sAimDirection;
    const int32_t channel = kind == 1 ? do_obj_getDriveAttachChannel(&object) : do_obj_getAimAttachChannel(&object);
    angle = int32_t(CDirection32::dirToAngle(direction));
    return do_obj_getAttachPoint(channel, direction, &object);
}

}  // namespace

void setFxPositionOverride(bool on, float x, float y)
{
    g_fx.overridePosition = on;
    g_fx.x = x;
    g_fx.y = y;
}

void setFxForcedFrame(int16_t frame, int16_t rotation)
{
    g_fx.forcedFrame = frame;
    g_fx.rotation = rotation;
}

void setFxSpawnOffset(float x, float y, float z)
{
    g_fx.offsetX = x;
    g_fx.offsetY = y;
    g_fx.offsetZ = z;
}

void clearFxContext()
{
    g_fx = FxContext{};
}

void setFxFrameOffsetLookup(FxFrameOffsetLookup lookup)
{
    g_frameOffsets = lookup;
}

void setFxSpawner(FxSpawner spawner)
{
    g_spawner = spawner;
}

void clearEffectLists()
{
    // Forgets the effects without ending them: do_fx_isRunning and do_fx_stop no longer find those
    // still alive.
    g_effectLists.clear();
}

uint8_t fxColumnByte(int32_t column, int32_t base)
{
    // Only the low byte travels, so a column one below the base is sent as 255.
    return uint8_t((column - base) & 0xff);
}

int32_t emitterColumnFromByte(uint8_t byte)
{
    // Undoes the wrap by trying the byte above the base, then 256 lower. The slot columns lie
    // between 282 and 462, less than 256 apart, so at most one of the two readings can match.
    const int32_t column = kEmitterColumnBase + byte;
    if (emitterSlotOf(column) >= 0)
        return column;
    return emitterSlotOf(column - 256) >= 0 ? column - 256 : -1;
}

int32_t particleColumnFromByte(uint8_t byte)
{
    // Works like emitterColumnFromByte; the first columns run only from 511 to 544, so here too
    // the two readings cannot both match.
    const int32_t column = kParticleColumnBase + byte;
    if (particleEmitterSlotOf(column) >= 0)
        return column;
    return particleEmitterSlotOf(column - 256) >= 0 ? column - 256 : -1;
}

bool do_fx_start(_OBJECT* object, int32_t column, bool recordOnHost)
{
    if (!object)
        return false;
    // False means the cell is absent or holds no entry, and then the peers are not told. A start
    // that picked nothing, or whose effect was suppressed here, still succeeds and is sent.
    if (!startEffectGroup(typeCell(object->sGroup, column), objectMapX(*object), objectMapY(*object), object->sGroup,
                          object, column))
        return false;
    if (recordOnHost)
        writeHostObjectMessage(*object, NetMsg<NETMSG_FXE_CAST>{fxColumnByte(column, kFxColumnBase)});
    return true;
}

void do_fx_startAt(float x, float y, int32_t row, int32_t column)
{
    // With no owner, the effects enter no list and cannot be stopped by column.
    startEffectGroup(typeCell(row, column), x, y, int16_t(row), nullptr, column);
}

bool do_fx_isRunning(const _OBJECT* object, int32_t column)
{
    if (!object)
        return false;
    const auto found = g_effectLists.find(object->sObjNr);
    if (found == g_effectLists.end() || found->second.ownerId != object->lUniqueId)
        return false;
    for (const OwnedEffect& e : found->second.effects)
        if (e.column == column && liveEffect(e.effect))
            return true;
    return false;
}

bool do_fx_stop(_OBJECT* object, int32_t column)
{
    if (!object)
        return false;
    bool stopped = false;
    const auto found = g_effectLists.find(object->sObjNr);
    if (found != g_effectLists.end() && found->second.ownerId == object->lUniqueId) {
        // Entries of the column leave the list either way; only those still alive are marked
        // deleted and make the result true.
        std::erase_if(found->second.effects, [column, &stopped](const OwnedEffect& e) {
            if (e.column != column)
                return false;
            if (_OBJECT* effect = liveEffect(e.effect)) {
                effect->bDeleted = 1;
                stopped = true;
            }
            return true;
        });
    }
    // Sent whether or not this machine had effects: a peer keeps its own list.
    writeHostObjectMessage(*object, NetMsg<NETMSG_FXE_STOP>{fxColumnByte(column, kFxColumnBase)});
    return stopped;
}

void do_emitter_start(int32_t column, _OBJECT* object, int32_t value)
{
    const int32_t slot = emitterSlotOf(column);
    if (!object || slot < 0)
        return;
    // An emitter already running only gets the new run value; its timer is left alone, so the
    // rhythm is not broken.
    if (object->lEmitterRun[slot] == 0) {
        object->lEmitterRun[slot] = value;
        const int32_t period = g_itemDb.getLong(object->sGroup, int16_t(column), 1);
        object->emitterTimers[slot].start(period, true);
    } else {
        object->lEmitterRun[slot] = value;
    }
    // The run value travels as 16 bits: -1 goes out as 0xFFFF.
    writeHostObjectMessage(*object, NetMsg<NETMSG_EMITTER_START>{fxColumnByte(column, kEmitterColumnBase),
                                                                  uint16_t(int16_t(value))});
}

bool do_emitter_stop(int32_t column, _OBJECT* object)
{
    const int32_t slot = emitterSlotOf(column);
    // Stopping an idle emitter sends nothing, unlike do_fx_stop.
    if (!object || slot < 0 || object->lEmitterRun[slot] == 0)
        return false;
    object->lEmitterRun[slot] = 0;
    object->emitterTimers[slot].reset();
    writeHostObjectMessage(*object, NetMsg<NETMSG_EMITTER_STOP>{fxColumnByte(column, kEmitterColumnBase)});
    return true;
}

void do_pemitter_start(int32_t column, _OBJECT* object, int32_t value)
{
    const int32_t slot = particleEmitterSlotOf(column);
    if (!object || slot < 0)
        return;
    // A running slot takes the value as it is, so -2 turns it into one last burst. An idle slot
    // takes a strobe only while the object is seen, since the steps run only on screen and the
    // burst would otherwise wait and go off late.
    if (object->lParticleEmitterRun[slot] != 0) {
        object->lParticleEmitterRun[slot] = value;
    } else if (value != -2 || seenHere(*object)) {
        object->lParticleEmitterRun[slot] = value;
        const int32_t period = g_itemDb.getLong(object->sGroup, int16_t(column), 1);
        object->particleEmitterTimers[slot].start(period, true);
    }
    // Each peer tests its own screen for a strobe.
    writeHostObjectMessage(*object, NetMsg<NETMSG_PEMITTER_START>{fxColumnByte(column, kParticleColumnBase),
                                                                   uint16_t(int16_t(value))});
}

bool do_pemitter_stop(int32_t column, _OBJECT* object)
{
    const int32_t slot = particleEmitterSlotOf(column);
    if (!object || slot < 0 || object->lParticleEmitterRun[slot] == 0)
        return false;
    object->lParticleEmitterRun[slot] = 0;
    object->particleEmitterTimers[slot].reset();
    writeHostObjectMessage(*object, NetMsg<NETMSG_PEMITTER_STOP>{fxColumnByte(column, kParticleColumnBase)});
    return true;
}

void do_emitter_strobe(_OBJECT* object, int32_t column, int32_t count)
{
    // The bursts go off at once, without touching the slot's run value or timer and without a
    // message to the peers.
    if (!object || emitterSlotOf(column) < 0 || !seenHere(*object) || emittersSilenced(*object))
        return;
    const CIDbCell* cell = typeCell(object->sGroup, column);
    if (!cell)
        return;
    const int32_t effect = cell->getLong(5);
    const CIDbCell* spread = cell->getCell(4);
    const int32_t jx = spread ? spread->getLong(0) : 0;
    const int32_t jy = spread ? spread->getLong(1) : 0;
    const int32_t bursts = int32_t(float(count) * particleDensity());
    for (int32_t n = 0; n < bursts; ++n) {
        const CIDbCell* frames = cell->getCell(2);
        int32_t angle = 0;
        const AttachPoint at = emitterAttachment(*object, cell->getLong(3), angle);
        for (int32_t i = frames ? frames->getCount() - 1 : -1; i >= 0; --i) {
            const int32_t frame = frames->getLong(int16_t(i));
            const int32_t dx = jitter(jx);
            const int32_t dy = jitter(jy);
            setFxSpawnOffset(at.x + float(dx), at.y + float(dy), at.z);
            if (frame != -1)
                setFxForcedFrame(int16_t(frame), int16_t(angle));
            do_fx_start(object, effect, false);
            setFxForcedFrame(-1, 0);
        }
    }
    // Only the offset is cleared here, so a position override set by the caller outlives the
    // strobe.
    setFxSpawnOffset(0.0f, 0.0f, 0.0f);
}

}  // namespace zq
