#pragma once
// Tile-group animation states: a building built from tile groups shows the current frame of each
// channel as a tile-group piece written into the level's tile layers at its position, tinted by
// its construction progress or its party.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CLevelData;
struct _TILE;

// The pieces of the types' tile-group animation tables: per channel, one piece per frame.
class ITgAnimTables {
public:
    virtual ~ITgAnimTables() = default;
    virtual bool hasTable(int16_t type) const = 0;
    // The piece of the frame in the channel's table; null when there is none.
    virtual _TILE* piece(int16_t type, int32_t channel, int32_t frame) const = 0;
    // The tile-set slot the channel's pieces come from; -1: the level's current one.
    virtual int16_t slot(int16_t /*type*/, int32_t /*channel*/) const { return -1; }
};

// The tables (null: no type has one) and the level the pieces go into (null: none placed).
void setTgAnimTables(const ITgAnimTables* tables);
void setTgAnimLevel(CLevelData* level);

inline constexpr int16_t kNoTileTint = -1;

// Stores the tint mode, places the current frame of every channel the state names; the host
// tells the clients (NETMSG_TG_ANIMSTATE_START).
void do_tg_animStateStart(_OBJECT* object, uint16_t column, int16_t value);
// Takes the pieces of the channels the state names out of the level and clears the animation
// state; the host sends NETMSG_TG_ANIMSTATE_STOP.
void do_tg_animStateStop(_OBJECT* object, uint16_t column);
// Places the channel's current frame piece; it becomes the channel's previous frame.
void do_tg_applyChannelFrame(_OBJECT* object, int32_t channel);
// Takes the channel's current and previous pieces out; without `keep` the channel is switched off.
void do_tg_removeChannelFrame(_OBJECT* object, bool keep, int32_t channel);
// Runs the tile group's "c_killbaseground" sequence; the host sends NETMSG_TG_KILLBASEGROUND.
void do_tg_killBaseGround(_OBJECT* object);

// The piece writers of the channel's table (the channel of the type's tile groups): place the
// piece of the index, take it out, or replace one by the other writing only the cells that differ
// (the same index, a dead object: nothing; -1 on either side: only set or only clear). Pieces sit
// centred on the object's map point in the tint of tgPieceTint; value is the tile-set slot (-1:
// the table's own). The level's tint code is restored afterwards.
void do_tg_setPiece(int32_t table, _OBJECT* object, int16_t index, int32_t value);
void do_tg_clearPiece(int32_t table, int16_t index, _OBJECT* object, int32_t value);
void do_tg_changePiece(int32_t value, _OBJECT* object, int16_t oldIndex, int16_t newIndex, int32_t table);

// The tint code a placed piece gets: the party for party-coloured pieces, else the construction
// shade with tint mode 1, else none.
int16_t tgPieceTint(const _OBJECT& object, const _TILE& piece);

// A client's handling of NETMSG_TG_ANIMSTATE_START and NETMSG_TG_ANIMSTATE_STOP.
void applyTgAnimStateStart(_OBJECT* object, uint8_t columnByte, int16_t value);
void applyTgAnimStateStop(_OBJECT* object, uint8_t columnByte);

}  // namespace zq
