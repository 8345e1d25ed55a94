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

// Either bit stops do_tg_applyChannelFrame and do_tg_removeChannelFrame before they touch the map
// or the channel; do_tg_changePiece does not look at them.
constexpr uint32_t kEventLockBits = (1u << 22) | (1u << 23);
// The sTgTintMode value with which tgPieceTint derives the tint from build progress.
constexpr int16_t kTintConstruction = 1;

// Both pointers are borrowed: the setters below store them and nothing here deletes them, so their
// owner must install null or a replacement before destroying either. While one of them is null,
// hasTable answers false and no piece is written.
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
    // With 32-unit cells, an object at x 320 and a piece 96 wide give (320 - 48) / 32 = column 8.
    // Clearing computes the cell again from the object's present position, so a piece has to be
    // removed before the object moves to another cell.
    column = (int32_t(objectMapX(object)) - piece.width / 2) / kTileCellSize;
    row = (int32_t(objectMapY(object)) - piece.height / 2) / kTileCellSize;
}

void removePiece(const _OBJECT& object, int32_t channel, int16_t frame)
{
    if (frame == -1)
        return;
    // The table and level pointers are used unchecked, so callers must have passed hasTable first.
    _TILE* piece = g_tables->piece(object.sGroup, channel, frame);
    if (!piece)
        return;
    int32_t column = 0, row = 0;
    pieceCell(object, *piece, column, row);
    g_level->clearTile(piece, column, row, nullptr);
}

// Runs the piece write with the tint of the object's piece and the tile-set slot of the table,
// both restored afterwards.
template <typename Write>
void withPieceSettings(const _OBJECT& object, const _TILE& piece, int32_t table, int32_t value, Write write)
{
    const int16_t override = g_level->overrideEffect();
    const int32_t previousSlot = g_level->currentTileSet();
    // A slot named by the caller wins over the table's own; if both are negative, the level's
    // current tile set stays in use. Tint and slot belong to the shared level, so leaving them
    // changed would affect later tile writes by others.
    const int32_t slot = value >= 0 ? value : g_tables->slot(object.sGroup, table);
    if (slot >= 0)
        g_level->setCurrentTileSet(slot);
    g_level->setOverrideEffect(tgPieceTint(object, piece));
    write();
    g_level->setOverrideEffect(override);
    g_level->setCurrentTileSet(previousSlot);
}

}  // namespace

void do_tg_changePiece(int32_t value, _OBJECT* object, int16_t oldIndex, int16_t newIndex, int32_t table)
{
    if (!object || object->bDestroyed || object->bDeleted || oldIndex == newIndex || !hasTable(*object))
        return;
    _TILE* before = oldIndex == -1 ? nullptr : g_tables->piece(object->sGroup, table, oldIndex);
    _TILE* after = newIndex == -1 ? nullptr : g_tables->piece(object->sGroup, table, newIndex);
    if (!before && !after)
        return;
    // The new piece decides tint and cell; the old one does so only for a pure removal.
    const _TILE& tinted = after ? *after : *before;
    int32_t column = 0, row = 0;
    pieceCell(*object, tinted, column, row);
    withPieceSettings(*object, tinted, table, value, [&] {
        if (!before) {
            g_level->setTile(after, column, row, nullptr);
        } else if (!after) {
            g_level->clearTile(before, column, row, nullptr);
        } else {
            int32_t oldColumn = 0, oldRow = 0;
            pieceCell(*object, *before, oldColumn, oldRow);
            // Pieces of different size can have different top-left cells around the same centre:
            // at x 320 with 32-unit cells, a width of 64 starts at column 9 and a width of 96 at
            // column 8. The old piece is then cleared at its own cell before the new one is set,
            // because clearing afterwards could wipe cells they share.
            if (oldColumn == column && oldRow == row) {
                g_level->replaceTile(before, after, column, row);
            } else {
                g_level->clearTile(before, oldColumn, oldRow, nullptr);
                g_level->setTile(after, column, row, nullptr);
            }
        }
    });
}

void do_tg_setPiece(int32_t table, _OBJECT* object, int16_t index, int32_t value)
{
    do_tg_changePiece(value, object, -1, index, table);
}

void do_tg_clearPiece(int32_t table, int16_t index, _OBJECT* object, int32_t value)
{
    do_tg_changePiece(value, object, index, -1, table);
}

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
    // Only the top three bits of the flag byte count, and they must read 100. Party 3 then gives
    // 0xFF83, which is -125 as a signed word. This test comes first, so such a piece keeps its
    // party tint during construction as well.
    if ((uint8_t(piece.flags >> 24) & 0xE0) == 0x80)
        return int16_t(0xFF80 | (object.sParty & 0x1F));
    if (object.sTgTintMode != kTintConstruction)
        return kNoTileTint;
    // The build amount is split into 32 steps: 16000 ms makes a step of 500, so 4000 points
    // received give progress 8 and tint 0x68. The mask keeps five bits, so a progress of 32 yields
    // 0x60 again.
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
    // The frame is recorded even when it is -1 or has no piece, so that later steps compare
    // against what was last applied.
    channelPrevFrame(*object, channel) = frame;
}

void do_tg_removeChannelFrame(_OBJECT* object, bool keep, int32_t channel)
{
    if (!object || eventsLocked(*object) || !hasTable(*object) || channel < 0 || channel >= kSpriteChannels)
        return;
    const int16_t frame = channelFrame(*object, channel);
    const int16_t previous = channelPrevFrame(*object, channel);
    // The map may still show the previously placed frame if the channel has moved on since, so
    // both frames are cleared, or just one when they are equal.
    removePiece(*object, channel, frame);
    if (previous != frame)
        removePiece(*object, channel, previous);
    if (keep)
        return;
    // Without this reset, a later step would still take the old frame for one that stands on the
    // map. With keep set, the pieces go but the channel's mode and placed frame remain.
    object->animChannels[channel].sMode = kAnimNeverStarted;
    channelPrevFrame(*object, channel) = -1;
}

void do_tg_animStateStart(_OBJECT* object, uint16_t column, int16_t value)
{
    if (!object)
        return;
    // The mode has to be stored before the frames are applied, because tgPieceTint reads it for
    // each piece.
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
    // The result of the sequence is not checked, so the message goes out even when the building
    // has no such sequence.
    writeHostObjectMessage(*object, NetMsg<NETMSG_TG_KILLBASEGROUND>{});
}

void applyTgAnimStateStart(_OBJECT* object, uint8_t columnByte, int16_t value)
{
    // The byte is turned back into a column and the ordinary start path runs, so tint mode and
    // channel frames are set by the same code as on the sending side.
    do_tg_animStateStart(object, animStateColumnFromByte(columnByte), value);
}

void applyTgAnimStateStop(_OBJECT* object, uint8_t columnByte)
{
    do_tg_animStateStop(object, animStateColumnFromByte(columnByte));
}

}  // namespace zq
