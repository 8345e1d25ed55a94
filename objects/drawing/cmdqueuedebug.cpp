// The command-queue debug text and the speed ramp step.
#include "objects/drawing/cmdqueuedebug.h"

#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "gfx/draw/drawutils.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/drawing/squadslotlabel.h"
#include "objects/orders/commandlists.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/text/textformat.h"

#include <cmath>

namespace zq {

namespace {

// Turns an object's command list into text boxes and draws them with lines to the map. The walk
// over the list collects lines in a pending text and closes a box whenever the commands move to
// another place, measuring each closed box to position the next. Drawing supplies the measuring
// callback and the view, and adds the squad labels. The speed ramp at the end is independent of
// all this.
constexpr int32_t kBoxLeft = 100;
constexpr int32_t kBoxTop = 100;
constexpr int32_t kBoxGap = 3;
constexpr int32_t kBottomMargin = 100;
constexpr uint32_t kCmdShowsDestination = 1u << 7;

std::string flagField(uint32_t flags)
{
    // Each mark replaces the dot at its own index, keeping the columns aligned: v and f alone give
    // ".v.f. ".
    std::string field = "..... ";
    const struct {
        uint32_t bit;
        char letter;
    } marks[] = {{kCmdMain, 'm'}, {0x40, 'v'}, {0x100, 'o'}, {0x800, 'f'}, {0x1000, 'I'}};
    for (size_t i = 0; i < std::size(marks); ++i) {
        if (flags & marks[i].bit)
            field[i] = marks[i].letter;
    }
    return field;
}

bool isCurrentInGroup(_OBJECT* object, const _GROUPCMD* cmd)
{
    for (const _OBJECT* member : squadMembersOrSelf(object)) {
        if (currentCmdOf(member) == cmd)
            return true;
    }
    return false;
}

}  // namespace

std::string cmdQueueLine(const _GROUPCMD& cmd)
{
    std::string text = flagField(cmd.lFlags);
    if (const char* name = groupCmdName(cmd.sCode))
        text += (cmd.lFlags & kCmdShowsDestination) ? formatText("%-30s [%d,%d] ", name, cmd.lDestX, cmd.lDestY)
                                                    : formatText("%-30s ", name);
    else
        text += "???";
    if (const _OBJECT* referenced = getRefObject(cmd.ref))
        text += formatText("(o: %d) ", referenced->sObjNr);
    static const uint32_t kValidBits[4] = {kCmdParamsSet, kCmdParam2Valid, kCmdParam3Valid, kCmdParam4Valid};
    std::string params;
    for (int32_t i = 0; i < 4; ++i) {
        // Invalid parameters leave no gap: if only the first and third are valid, with 5 and 9,
        // the text is "(5,9) ".
        if (cmd.lFlags & kValidBits[i])
            params += formatText("%d,", cmd.sParams[i]);
    }
    if (!params.empty()) {
        // Drops the comma after the last parameter; the empty check above keeps this call valid.
        params.pop_back();
        text += "(" + params + ") ";
    }
    return text;
}

std::vector<CmdQueueBox> cmdQueueBoxes(_OBJECT* object, int32_t viewX, int32_t viewY, int32_t screenHeight,
                                       const CmdQueueMeasure& measure)
{
    std::vector<CmdQueueBox> boxes;
    const _CMDLISTHEADER* list = object ? cmdListOf(object) : nullptr;
    if (!list) {
        boxes.push_back({"Commandqueue: empty", kBoxLeft, kBoxTop});
        return boxes;
    }
    int32_t bx = kBoxLeft;
    int32_t by = kBoxTop;
    std::string pending;
    bool grouped = false;
    int32_t groupX = -1;
    int32_t groupY = -1;
    const auto flush = [&] {
        // The origin becomes a screen position by subtracting the view corner; it has meaning only
        // when the box is tied.
        CmdQueueBox box{pending, bx, by, grouped, groupX - viewX, groupY - viewY};
        boxes.push_back(box);
        int32_t width = 0;
        int32_t height = 0;
        measure(pending, width, height);
        // This moves the next box, not the current one. On a screen 600 high, a box at 450 with
        // height 60 ends at 510, past 500, so the next one starts a new column at the top, shifted
        // by this box's width plus the gap.
        if (by + height > screenHeight - kBottomMargin) {
            bx += width + kBoxGap;
            by = kBoxTop;
        } else {
            by += height + kBoxGap;
        }
    };
    // A bound on the walk: a list is far shorter than the command store.
    int32_t steps = 0;
    for (uint32_t h = list->hFirst; h && steps < 0x10000; ++steps) {
        const _GROUPCMD* cmd = groupCmdOf(h);
        if (!cmd)
            break;
        h = cmd->hNext;
        // A place of (-1, -1) means the command has none, so its line stays in the box being
        // filled.
        const bool ownPoint = !(cmd->lX == -1 && cmd->lY == -1);
        if (ownPoint && (!grouped || cmd->lX != groupX || cmd->lY != groupY)) {
            // Nothing is pending at the first command, so no empty box is made for it.
            if (!pending.empty())
                flush();
            grouped = true;
            groupX = cmd->lX;
            groupY = cmd->lY;
            pending.clear();
        }
        std::string line = cmdQueueLine(*cmd);
        // The mark is set when any squad member is at this command, not just the object asked
        // about.
        if (isCurrentInGroup(object, cmd))
            line = "\\B" + line + "   " + CGroupCmdUtils::dumpCmdList(object, cmd);
        pending += line + ";";
        // Checked after the line is added, so the text can run past the limit. The count is per
        // box, but reaching it ends the whole walk.
        if (pending.size() > kCmdQueueTextCut) {
            pending += kCmdQueueCutRows;
            break;
        }
    }
    // The last box needs no measuring, since nothing is placed after it.
    if (!pending.empty())
        boxes.push_back({pending, bx, by, grouped, groupX - viewX, groupY - viewY});
    return boxes;
}

int32_t cmdQueueDebugText(_OBJECT* object)
{
    return cmdQueueDebugText(g_gfxEngine, object);
}

int32_t cmdQueueDebugText(CGfxEngine& gfx, _OBJECT* object)
{
    if (!object)
        return 0;
    const GameView view = gameShell().view();
    // A view without a height falls back to the engine's screen height.
    const int32_t screenHeight = view.height > 0 ? view.height : gfx.screenHeight();
    const std::vector<CmdQueueBox> boxes =
        cmdQueueBoxes(object, view.left, view.top, screenHeight, [](const std::string& text, int32_t& w, int32_t& h) {
            measureTextBox(0, text.c_str(), w, h);
        });
    // Leaves out the last box, which is drawn after the squad labels.
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        drawTextBox(boxes[i].x, boxes[i].y, boxes[i].text.c_str(), 0);
        if (boxes[i].tied)
            gfx.drawLine(boxes[i].fromX, boxes[i].fromY, boxes[i].x, boxes[i].y, 0);
    }
    for (_OBJECT* member : squadMembersOrSelf(object))
        squadSlotDebugText(member, view.left, view.top,
                           [](const char* text, int32_t x, int32_t y) { drawTextBox(x, y, text, 0); });
    if (!boxes.empty()) {
        const CmdQueueBox& last = boxes.back();
        drawTextBox(last.x, last.y, last.text.c_str(), 0);
        if (last.tied)
            gfx.drawLine(last.fromX, last.fromY, last.x, last.y, 0);
    }
    return 0;
}

void rampSpeedStep(float& speed, float target, float acceleration, int32_t ms, float& x, float& y, float directionX,
                   float directionY)
{
    const float t = float(ms) / 1000.0f;
    float distance = 0.0f;
    const float rate = std::fabs(acceleration);
    // With zero acceleration the speed stays as it is, even away from the target.
    if (speed != target && rate > 0.0f) {
        const float a = target > speed ? rate : -rate;
        // Seconds needed to reach the target; the sign of the acceleration was dropped above, so
        // the target alone sets the direction.
        const float reachIn = std::fabs(target - speed) / rate;
        if (reachIn < t) {
            // Mean speed while ramping, then full speed for the rest: from 0 to 10 at 20 over 1000
            // ms, 0.5 s gives 2.5 and the other 0.5 s gives 5, together 7.5.
            distance = (speed + target) / 2.0f * reachIn + target * (t - reachIn);
            speed = target;
        } else {
            const float next = speed + a * t;
            // The same ramp over 250 ms ends at speed 5 and covers 0.625.
            distance = (speed + next) / 2.0f * t;
            speed = next;
        }
    } else {
        distance = speed * t;
    }
    // The direction is used as given, so a vector longer than 1 lengthens the step.
    x += distance * directionX;
    y += distance * directionY;
}

}  // namespace zq
