// Pushing objects.
#include "behaviour/combat/push.h"

#include "behaviour/state/mirroredsetters.h"
#include "map/level/currentlevel.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/line.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Turns an impulse into a decaying velocity kept in the object's fPushX and fPushY, then moves the
// object by it tick by tick. The push routine works in map units but searches the attribute grid
// in cells of 16 units, shortening the velocity when a negative cell lies on the line ahead. The
// step routine reads the same two fields, clears them, and writes them back only while some speed
// is left, so zero in both means no push is under way.
constexpr float kCellsPerUnit = 0.0625f;
constexpr float kUnitsPerCell = 16.0f;
constexpr float kLineFactor = 1.5f;

struct Cell {
    int32_t x;
    int32_t y;
};

// The segment's end pulled back along it until it lies inside w x h cells (the start lies inside).
void clipToGrid(float x0, float y0, float& x1, float& y1, int32_t w, int32_t h)
{
    // The smallest share over the crossed borders wins. From x 2 to x -2 the share is -2 / -4 =
    // 0.5, which puts the end exactly on 0. A division runs only when the end is outside, so with
    // the start inside its divisor is not 0.
    float t = 1.0f;
    const float dx = x1 - x0, dy = y1 - y0;
    // Stays just under the size so that truncation gives the last cell: for a width of 64, 63.999
    // becomes 63.
    const float maxX = float(w) - 0.001f, maxY = float(h) - 0.001f;
    if (x1 < 0.0f)
        t = std::min(t, -x0 / dx);
    if (x1 > maxX)
        t = std::min(t, (maxX - x0) / dx);
    if (y1 < 0.0f)
        t = std::min(t, -y0 / dy);
    if (y1 > maxY)
        t = std::min(t, (maxY - y0) / dy);
    x1 = x0 + dx * t;
    y1 = y0 + dy * t;
}

// The longest line worth walking: across the whole level (the walk is clipped to it anyway).
float maxWalk()
{
    const CMemRectBuffer* grid = currentAttributeGrid();
    return grid ? kUnitsPerCell * float(grid->getWidth() + grid->getHeight()) : 0.0f;
}

// The first cell on the line from (x0, y0) to (x1, y1) (cell coordinates) whose attribute is
// negative; false when none or without a level.
bool findBlockingCell(float x0, float y0, float x1, float y1, Cell& found)
{
    CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid || !grid->isInside(int32_t(x0), int32_t(y0)))
        return false;
    clipToGrid(x0, y0, x1, y1, grid->getWidth(), grid->getHeight());
    bool blocked = false;
    CLine(x0, y0, x1, y1).traverse(
        [&](int32_t x, int32_t y) {
            // The test of blocked keeps the first cell found, even if the walk calls again after
            // it.
            if (!blocked && grid->isInside(x, y) && int32_t(grid->get(x, y)) < 0) {
                blocked = true;
                found = {x, y};
            }
            return blocked;
        },
        false);
    return blocked;
}

void sendPush(const _OBJECT& object)
{
    // Each component travels as signed hundredths in 16 bits. Going through uint16_t keeps a
    // negative sign out of the other half: a push of (1.5, -2) becomes 150 in the low half and
    // 65336 in the high half.
    const uint16_t x = uint16_t(int16_t(object.fPushX * 100.0f));
    const uint16_t y = uint16_t(int16_t(object.fPushY * 100.0f));
    const int32_t packed = int32_t(uint32_t(x) | (uint32_t(y) << 16));
    writeHostObjectMessage(object, NetMsg<NETMSG_SETOBJECTLONG>{kLongPush, packed});
}

}  // namespace

void do_obj_push(_OBJECT* object, float impulseX, float impulseY, float strength)
{
    if (!object || typeLong(object->sGroup, kColPush) == 0)
        return;
    // A random factor from 0.76 to 1.00, shared by both components so that the direction stays
    // true.
    const float r = float(rand() % 25 + 76) / 100.0f;
    const float k = typeFloat(object->sGroup, kColPush, 0);
    float vx = k * strength * impulseX * r;
    float vy = k * strength * impulseY * r;
    const float length = std::sqrt(vx * vx + vy * vy);
    const float deceleration = typeFloat(object->sGroup, kColPush, 1);
    // Without a deceleration or an impulse the travel is not finite: such a push does nothing.
    if (!(deceleration > 0.0f) || !(length > 0.0f) || !std::isfinite(length))
        return;
    const float t = length / deceleration;
    // Stopping distance under constant deceleration: speed 100 with deceleration 50 takes 2
    // seconds and covers 100 units, so the line searched below is 150 units long.
    const float travel = 0.5f * t * (2.0f * length - deceleration * t);
    const float lineLength = kLineFactor * travel;
    const float px = objectMapX(*object), py = objectMapY(*object);
    const float walked = std::min(lineLength, maxWalk());
    const float ex = px + walked * vx / length, ey = py + walked * vy / length;
    Cell cell{};
    if (lineLength > 0.0f &&
        findBlockingCell(px * kCellsPerUnit, py * kCellsPerUnit, ex * kCellsPerUnit, ey * kCellsPerUnit, cell)) {
        const float cx = float(cell.x - int32_t(px * kCellsPerUnit));
        const float cy = float(cell.y - int32_t(py * kCellsPerUnit));
        // A blocking cell 3 across and 4 down is 5 cells or 80 units away, so on a 150-unit line
        // the speed falls to 80 / 150 of its value. Distance goes with the square of speed, so the
        // 100 units shrink to about 28.
        const float scale = kUnitsPerCell * std::sqrt(cx * cx + cy * cy) / lineLength;
        vx *= scale;
        vy *= scale;
    }
    object->fPushX = vx;
    object->fPushY = vy;
    sendPush(*object);
    // The vector is negated, so the object faces against its motion, towards where the push came
    // from.
    if (typeLong(object->sGroup, kColPush, 2) != 0)
        do_obj_setAllDirections(object, CDirection32::vectorToDir32u(-vx, -vy), true);
}

void do_obj_stepPush(_OBJECT* object, int32_t elapsedMs)
{
    if (!object || (object->fPushX == 0.0f && object->fPushY == 0.0f))
        return;
    const float vx = object->fPushX, vy = object->fPushY;
    const float deceleration = typeFloat(object->sGroup, kColPush, 1);
    // Cleared before the checks, so each return below drops the push. For a destroyed object this
    // also makes the velocity join the movement vector once and not on every tick.
    object->fPushX = object->fPushY = 0.0f;
    if (!(deceleration > 0.0f) || !std::isfinite(vx) || !std::isfinite(vy))
        return;
    if (object->bDestroyed) {
        writeRecordView(*object, kMovementVectorX, readRecordView<float>(*object, kMovementVectorX) + vx);
        writeRecordView(*object, kMovementVectorY, readRecordView<float>(*object, kMovementVectorY) + vy);
        return;
    }
    const float seconds = float(std::max(elapsedMs, 0)) / 1000.0f;
    const float speed = std::hypot(vx, vy);
    // The step ends at rest when the deceleration takes all the speed before its end.
    const float moving = std::min(seconds, speed / deceleration);
    const float after = speed - deceleration * moving;
    // Mean speed times moving time. A push of (60, 80) with deceleration 50 over 500 ms slows from
    // 100 to 75 and travels 43.75 units, 26.25 in x and 35 in y, leaving (45, 60).
    const float travel = 0.5f * (speed + after) * moving;
    object->fSubX += travel * vx / speed;
    object->fSubY += travel * vy / speed;
    if (after > 0.0f) {
        object->fPushX = vx * after / speed;
        object->fPushY = vy * after / speed;
    }
}

}  // namespace zq
