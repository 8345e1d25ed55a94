#pragma once
// The command path overlay: while the player gives orders, the selected object's command list on
// the map as dotted paths from destination to destination, a marker at each destination and a
// small picture for the commands that act where they lead (build, repair, extract, unload and the
// like). The command under the pointer and all after it are drawn highlighted.

#include "objects/orders/groupcmd.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngine;
struct PUREGFX;

// Flag bits of a command: it has a destination (bit 6) that is reached by moving (bit 7).
inline constexpr uint32_t kCmdHasDestination = 0x40;
inline constexpr uint32_t kCmdMovesThere = 0x80;
// Dots along a path are this far apart (map units).
inline constexpr int32_t kPathDotSpacing = 20;

// The object's command list drawn; nothing for a lone GROUPCMD_NOP or an empty list.
void drawCommandPath(_OBJECT* object);
// Dots from the command's destination toward (fx, fy) and the destination marker; with a command
// whose flag bit 6 is clear nothing.
void drawDestinationDots(const _GROUPCMD* command, bool highlighted, int32_t fx, int32_t fy);
// The sprite n times from (x0, y0) toward (x1, y1), n = the distance / spacing + 1, the last one
// step short of (x1, y1).
void drawDottedLine(int32_t x1, int32_t y1, PUREGFX* sprite, int32_t x0, int32_t y0, int32_t spacing);
// Forgets the looked-up sprite lists.
void forgetCommandPathSprites();

}  // namespace zq
