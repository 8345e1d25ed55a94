// The command path overlay of the selected object.
#include "hud/commandpath.h"

#include "behaviour/drawing/colorscale.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/party/partycolors.h"
#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/session/localparty.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "hud/interactionoverlay.h"
#include "objects/orders/commandlists.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

#include <cmath>

namespace zq {

namespace {

// Dots and pictures sit 20 units up and left of their point, the cursor pictures 40.
constexpr int32_t kSpriteOffset = 20;
constexpr int32_t kCursorOffset = 40;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kLight = 0xFFC4C4C4;
// lObjAttribs2 bit 8: the list is looked at for a hovered command.
constexpr uint32_t kAttr2HoverCommands = 1u << 8;
constexpr int32_t kCursorStyle = 2;

struct PathSprites {
    CResString cursors{"GUI_Cursors"};
    CResString bigCursors{"GUI_BigCursors"};
    CResString dots{"GUI_DestinationDots"};
};

PathSprites& sprites()
{
    // Built on the first call and kept for the whole run, so every drawing function shares the
    // same three lists.
    static PathSprites lists;
    return lists;
}

PUREGFX* spriteOf(CResString& list, size_t index)
{
    // The cast gives null when the resource is not a pure-gfx list. That case and an index past
    // the end both return null, which the drawing functions treat as nothing to draw.
    auto* sprites = dynamic_cast<CPureGfxList*>(list.getGfx(true));
    return sprites && index < sprites->size() ? sprites->getAt(index) : nullptr;
}

uint32_t interfaceColour()
{
    const int16_t party = getLocalParty();
    // The range check guards the colour table; a local party outside 0 to 8 gets grey.
    return party >= 0 && party < 9 ? g_partyColors[party] : kGrey;
}

struct Placement {
    int32_t left = 0;
    int32_t top = 0;
};

// The map position of the view's top left corner. Subtracting it turns map coordinates into screen
// coordinates: with left at 1000, a sprite for map x 1100 is drawn at 1100 - 1000 - 20 = 80.
Placement placement()
{
    const GameView view = gameShell().view();
    return {view.left, view.top};
}

void drawAt(CGfxEngine& gfx, PUREGFX* sprite, int32_t x, int32_t y)
{
    const Placement p = placement();
    if (sprite)
        gfx.drawPureGfxAt(sprite, x - p.left - kSpriteOffset, y - p.top - kSpriteOffset);
}

// The enlarged round picture and a big cursor above it.
void drawCursorPicture(CGfxEngine& gfx, int32_t x, int32_t y, int32_t cursor, uint32_t colour)
{
    gfx.setBlendFx(2);
    gfx.setColor(kLight);
    gfx.setInflate(5, 5);
    drawAt(gfx, spriteOf(sprites().cursors, 0), x, y);
    // Inflation is engine state, so it is put back to 0 before the cursor and anything later is
    // drawn.
    gfx.setInflate(0, 0);
    const Placement p = placement();
    DrawCursor(gfx, cursor, x - p.left - kCursorOffset, y - p.top - kCursorOffset, colour, kCursorStyle);
}

void drawSmallPicture(CGfxEngine& gfx, int32_t x, int32_t y, size_t picture)
{
    // The round backing picture goes first and the command's own picture over it, tinted halfway
    // between the party colour and grey.
    gfx.setBlendFx(5);
    gfx.setColor(kLight);
    drawAt(gfx, spriteOf(sprites().cursors, 0), x, y);
    gfx.setBlendFx(4);
    gfx.setColor(blendARGB(interfaceColour(), kGrey, 0.5f));
    drawAt(gfx, spriteOf(sprites().cursors, picture), x, y);
}

void drawPicture(CGfxEngine& gfx, const _GROUPCMD& cmd, int32_t x, int32_t y)
{
    // All pictures but one need a destination. GROUPCMD_BEAMUNITSUP is drawn without one, at the
    // point the caller passes, which is the last place the path reached.
    const bool destination = (cmd.lFlags & kCmdHasDestination) != 0;
    const uint32_t colour = interfaceColour();
    switch (cmd.sCode) {
    case GROUPCMD_BUILDBUILDING:
        if (destination)
            drawCursorPicture(gfx, x, y, 31, colorScaleRGB(colour, 2.0f));
        break;
    case GROUPCMD_REPAIRUNIT:
        if (destination)
            drawCursorPicture(gfx, x, y, 40, colour);
        break;
    case GROUPCMD_EXTRACT:
    case GROUPCMD_DELIVERRESOURCE:
    case GROUPCMD_DECONSTRUCT:
        if (destination)
            drawCursorPicture(gfx, x, y, 26, colorScaleRGB(colour, 2.0f));
        break;
    case GROUPCMD_UNLOAD:
        if (destination)
            drawCursorPicture(gfx, x, y, 4, colour);
        break;
    case GROUPCMD_SWITCHALTMODE:
        if (destination)
            drawSmallPicture(gfx, x, y, 1);
        break;
    case GROUPCMD_WAITFOROTHERS:
        if (destination)
            drawSmallPicture(gfx, x, y, 2);
        break;
    case GROUPCMD_BEAMUNITSUP: drawSmallPicture(gfx, x, y, 3); break;
    default: break;
    }
}

// Where the walk starts: after a current command the next continuing destination, else the list's
// first command.
_GROUPCMD* firstShownCommand(_OBJECT* object)
{
    const _CMDLISTHEADER* list = cmdListOf(object);
    _GROUPCMD* first = list ? groupCmdOf(list->hFirst) : nullptr;
    _GROUPCMD* current = object->hCurrentCmd ? groupCmdOf(object->hCurrentCmd) : nullptr;
    if (!current)
        return first;
    // A current GROUPCMD_NOP with nothing behind it means there is no path to show.
    if (current->sCode == GROUPCMD_NOP && !current->hNext)
        return nullptr;
    // The search starts behind the current command, so the current one is never the result. With
    // A, B (current), C (GROUPCMD_CONTINUE with a destination) and D, the walk starts at C and
    // leaves out A and B.
    for (_GROUPCMD* cmd = groupCmdOf(current->hNext); cmd; cmd = groupCmdOf(cmd->hNext))
        if (cmd->sCode == GROUPCMD_CONTINUE && (cmd->lFlags & kCmdHasDestination))
            return cmd;
    // With no such command behind the current one, the whole list is shown, including what comes
    // before it.
    return first;
}

}  // namespace

void drawDottedLine(int32_t x1, int32_t y1, PUREGFX* sprite, int32_t x0, int32_t y0, int32_t spacing)
{
    if (!sprite || spacing <= 0)
        return;
    const float dx = float(x1 - x0);
    const float dy = float(y1 - y0);
    // The + 1 gives at least one dot and keeps the divisions by n below valid even when both
    // points coincide. A distance of 100 with spacing 20 gives n = 6.
    const auto n = int32_t(std::sqrt(dx * dx + dy * dy) / float(spacing) + 1.0f);
    if (n <= 0)
        return;
    CGfxEngine& gfx = objectDrawEngine();
    const Placement p = placement();
    for (int32_t i = 0; i < n; ++i) {
        // The dots divide the distance evenly, so the real gap is a little under the spacing: for
        // 100 units and 6 dots they sit at 0, 16.7, 33.3 and so on up to 83.3.
        const float x = float(x0) + dx * float(i) / float(n);
        const float y = float(y0) + dy * float(i) / float(n);
        gfx.drawPureGfxAt(sprite, int32_t(x) - p.left - kSpriteOffset, int32_t(y) - p.top - kSpriteOffset);
    }
}

void drawDestinationDots(const _GROUPCMD* command, bool highlighted, int32_t fx, int32_t fy)
{
    if (!command || !(command->lFlags & kCmdHasDestination))
        return;
    CGfxEngine& gfx = objectDrawEngine();
    PathSprites& lists = sprites();
    const int32_t x = command->lDestX;
    const int32_t y = command->lDestY;
    gfx.setBlendFx(5);
    gfx.setColor(kGrey);
    // The line is laid from the destination back to the start, so the first dot falls on the
    // destination and the last stops short of (fx, fy). This first pass is the grey layer; the
    // second draws the coloured dots and marker over it at the same positions.
    drawDottedLine(fx, fy, spriteOf(lists.dots, 0), x, y, kPathDotSpacing);
    drawAt(gfx, spriteOf(lists.dots, 2), x, y);
    gfx.setBlendFx(4);
    // Highlighting swaps the party tint for plain grey in this upper layer only.
    gfx.setColor(highlighted ? kGrey : blendARGB(interfaceColour(), kGrey, 0.5f));
    drawDottedLine(fx, fy, spriteOf(lists.dots, 1), x, y, kPathDotSpacing);
    drawAt(gfx, spriteOf(lists.dots, 3), x, y);
}

void drawCommandPath(_OBJECT* object)
{
    if (!object)
        return;
    PathSprites& lists = sprites();
    for (CResString* list : {&lists.cursors, &lists.bigCursors, &lists.dots})
        list->getGfx(true);
    const _GROUPCMD* hovered = nullptr;
    bool closingLine = false;
    if (object->lObjAttribs2 & kAttr2HoverCommands) {
        if (isPatrolling(object)) {
            // A patrolling object highlights from its patrol start and gets no closing line; that
            // line is drawn only when a command was found in the other branch.
            hovered = findPatrolStartCmd(object);
        } else {
            hovered = findCmdAtPoint(object, -1, -1);
            closingLine = hovered != nullptr;
        }
    }
    CGfxEngine& gfx = objectDrawEngine();
    // The pen position: it starts at the object and moves on to each destination reached, so every
    // stretch begins where the last one ended.
    int32_t px = int32_t(objectMapX(*object));
    int32_t py = int32_t(objectMapY(*object));
    bool highlighted = false;
    for (_GROUPCMD* cmd = firstShownCommand(object); cmd; cmd = groupCmdOf(cmd->hNext)) {
        // Once set, the flag stays on for the rest of the walk. A hovered command that lies before
        // the first shown one is never met here, so nothing in the walk is highlighted.
        if (cmd == hovered)
            highlighted = true;
        // Both flags are needed. A command with a destination that is not reached by moving adds
        // no dots and leaves the pen where it is.
        if ((cmd->lFlags & kCmdHasDestination) && (cmd->lFlags & kCmdMovesThere)) {
            drawDestinationDots(cmd, highlighted, px, py);
            px = cmd->lDestX;
            py = cmd->lDestY;
        }
        // Drawn after the pen has moved, so a picture sits at its own command's destination. After
        // a move to (200, 100), an unload with only the destination flag also shows its picture at
        // (200, 100).
        drawPicture(gfx, *cmd, px, py);
        // Commands behind the jump back to the patrol's beginning are not drawn.
        if (cmd->sCode == GROUPCMD_JMP_PATROLBEGIN)
            break;
    }
    if (closingLine) {
        // The line from the list's end back to the hovered command's patrol point, highlighted.
        int32_t ex = 0, ey = 0;
        CGroupCmdUtils::getListEndPos(object, ex, ey);
        // A temporary command on the stack, filled with just the flag and the destination that
        // drawDestinationDots reads. hovered is not null here, because closingLine is set only
        // when a command was found.
        _GROUPCMD closing{};
        closing.lFlags = kCmdHasDestination;
        closing.lDestX = hovered->lPatrolX;
        closing.lDestY = hovered->lPatrolY;
        drawDestinationDots(&closing, true, ex, ey);
    }
}

void forgetCommandPathSprites()
{
    PathSprites& lists = sprites();
    for (CResString* list : {&lists.cursors, &lists.bigCursors, &lists.dots}) {
        // A list that has an owner is removed from it before being reset. The three objects
        // themselves remain, and drawCommandPath calls getGfx on them again at its next run.
        if (list->owner())
            list->owner()->remove(list);
        list->reset();
    }
}

}  // namespace zq
