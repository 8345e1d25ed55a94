// Tile-group animation states: channel frames placed into the level as tile-group pieces.
#include "behaviour/buildings/tganimstates.h"

#include "behaviour/animation/animchannels.h"
#include "behaviour/animation/animstatelines.h"
#include "behaviour/animation/animstates.h"
#include "behaviour/buildings/construction.h"
#include "behaviour/buildings/controlsequences.h"
#include "map/level/leveldata.h"
#include "map/tiles/tile.h"
#include "objects/drawing/animcounter.h"
#include "objects/messages/groupmessages.h"

namespace zq {

namespace {

constexpr uint32_t kEventLockBits = (1u << 22) | (1u << 23);
constexpr int16_t kTintConstruction = 1;

const ITgAnimTables* g_tables = nullptr;
CLevelData* g_level = nullptr;

bool eventsLocked(const _OBJECT& object)
{
    return (object.lObjAttribs4 & kEventLockBits) != 0;
}

bool hasTable(const _OBJECT& object)
{
    return g_tables && g_level && g_tables->hasTable(object.sGroup);
}

// The piece centred on the object's map point: its top-left cell.
void pieceCell(const _OBJECT& object, const _TILE& piece, int32_t& column, int32_t& row)
{
    column = (int32_t(objectMapX(object)) - piece.width / 2) / kTileCellSize;
    row = (int32_t(objectMapY(object)) - piece.height / 2) / kTileCellSize;
}

void removePiece(const _OBJECT& object, int32_t channel, int16_t frame)
{
    if (frame == -1)
        return;
    _TILE* piece = g_tables->piece(object.sGroup, channel, frame);
    if (!piece)
        return;
    int32_t column = 0, row = 0;
    pieceCell(object, *piece, column, row);
    g_level->clearTile(piece, column, row, nullptr);
}

}  // namespace

void setTgAnimTables(const ITgAnimTables* tables)
{
    g_tables = tables;
}

void setTgAnimLevel(CLevelData* level)
{
    g_level = level;
}

int16_t tgPieceTint(const _OBJECT& object, const _TILE& piece)
{
    if ((uint8_t(piece.flags >> 24) & 0xE0) == 0x80)
        return int16_t(0x80 | (object.sParty & 0x1F));
    if (object.sTgTintMode != kTintConstruction)
        return kNoTileTint;
    const float step = float(do_obj_getFullBuildAmount(&object)) * (1.0f / 32.0f);
    const int32_t progress = step > 0.0f ? int32_t(float(do_obj_getBuildStatus(&object)) / step) : 0;
    return int16_t(0x60 | (progress & 0x1F));
}

void do_tg_applyChannelFrame(_OBJECT* object, int32_t channel)
{
    if (!object || eventsLocked(*object) || !hasTable(*object) || channel < 0 || channel >= kSpriteChannels)
        return;
    const int16_t frame = channelFrame(*object, channel);
    if (frame != -1) {
        if (_TILE* piece = g_tables->piece(object->sGroup, channel, frame)) {
            int32_t column = 0, row = 0;
            pieceCell(*object, *piece, column, row);
            const int16_t override = g_level->overrideEffect();
            g_level->setOverrideEffect(tgPieceTint(*object, *piece));
            g_level->setTile(piece, column, row, nullptr);
            g_level->setOverrideEffect(override);
        }
    }
    channelPrevFrame(*object, channel) = frame;
}

void do_tg_removeChannelFrame(_OBJECT* object, bool keep, int32_t channel)
{
    if (!object || eventsLocked(*object) || !hasTable(*object) || channel < 0 || channel >= kSpriteChannels)
        return;
    const int16_t frame = channelFrame(*object, channel);
    const int16_t previous = channelPrevFrame(*object, channel);
    removePiece(*object, channel, frame);
    if (previous != frame)
        removePiece(*object, channel, previous);
    if (keep)
        return;
    object->animChannels[channel].sMode = kAnimNeverStarted;
    channelPrevFrame(*object, channel) = -1;
}

void do_tg_animStateStart(_OBJECT* object, uint16_t column, int16_t value)
{
    if (!object)
        return;
    object->sTgTintMode = value;
    const AnimStateLines lines(*object, column);
    for (int32_t line = 0; line < lines.count(); ++line)
        do_tg_applyChannelFrame(object, lines.value(line, kAsChannel));
    writeHostObjectMessage(*object, NetMsg<NETMSG_TG_ANIMSTATE_START>{animStateColumnByte(column), uint16_t(value)});
}

void do_tg_animStateStop(_OBJECT* object, uint16_t column)
{
    if (!object)
        return;
    const AnimStateLines lines(*object, column);
    for (int32_t line = 0; line < lines.count(); ++line)
        do_tg_removeChannelFrame(object, false, lines.value(line, kAsChannel));
    object->sAnimState = 0;
    writeHostObjectMessage(*object, NetMsg<NETMSG_TG_ANIMSTATE_STOP>{animStateColumnByte(column)});
}

void do_tg_killBaseGround(_OBJECT* object)
{
    if (!object)
        return;
    do_obj_getControlPoint("c_killbaseground", object, object->sGroup, 0);
    writeHostObjectMessage(*object, NetMsg<NETMSG_TG_KILLBASEGROUND>{});
}

void applyTgAnimStateStart(_OBJECT* object, uint8_t columnByte, int16_t value)
{
    do_tg_animStateStart(object, animStateColumnFromByte(columnByte), value);
}

void applyTgAnimStateStop(_OBJECT* object, uint8_t columnByte)
{
    do_tg_animStateStop(object, animStateColumnFromByte(columnByte));
}

}  // namespace zq
