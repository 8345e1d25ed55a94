// Creating the static push-circle objects of a level from its tile push circles.
#include "objects/placed/pushcircleobjects.h"

#include "objects/world/objectcreation.h"
#include "objects/records/objext.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/exception.h"

#include <cmath>
#include <cstdio>

namespace zq {

namespace {

// Builds its text in a fixed 256-byte buffer; snprintf cuts a longer text short, so the buffer
// cannot overflow.
void raiseCircleLimit(int32_t line)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s(%d) %s:\npushcircle/object limit hit..", "pushcircleobjects.cpp", line,
                  "sm_addLevelPushCircles");
    _exception::raise(text);
}

_OBJECT* newCircleObject(CObjectWorld& world, const _TILEPUSHCIRCLE& first)
{
    _OBJECT* object = createMainObject(world, 0, kPushCircleObjectType, first.x, first.y);
    if (!object)
        return nullptr;
    // The count must be 0 before the first append, because appendCircle uses it as the index of
    // the next free entry.
    writeRecordView<uint8_t>(*object, kPushCircleCount, 0);
    getObjExt(object);
    // An object that already carries the grid flag is not inserted a second time.
    if (!(object->lObjAttribs3 & kAttr3InOpsIdGrid))
        opsIdSectorsInsertObject(world.osectors, object);
    return object;
}

bool fitsSignedByte(int32_t value)
{
    return value >= -128 && value <= 127;
}

// Appends the circle; false when the object is full or the circle lies too far from it.
bool appendCircle(_OBJECT& object, const _TILEPUSHCIRCLE& circle)
{
    const int32_t count = pushCircleCount(object);
    // Offsets are cut towards zero to whole units of 32 pixels: 70 pixels right gives 2, 70 left
    // gives -2, and anything under 32 gives 0. The radius loses its remainder too.
    const int32_t dx = int32_t(std::trunc((float(circle.x) - object.fSubX) / kPushCircleUnit));
    const int32_t dy = int32_t(std::trunc((float(circle.y) - object.fSubY) / kPushCircleUnit));
    const int32_t r = circle.radius / kPushCircleUnit;
    // Checked before the narrowing casts below, which would otherwise wrap: a circle 4096 pixels
    // to the right gives 128 and is refused.
    if (count >= kMaxPushCirclesPerTile || !fitsSignedByte(dx) || !fitsSignedByte(dy) || !fitsSignedByte(r))
        return false;
    const PushCircleEntry entry{int8_t(dx), int8_t(dy), int8_t(r)};
    // Entries are packed three bytes apart, so circle 2 starts at offset 229 + 6 = 235.
    writeRecordView(object, kPushCircleTable + size_t(3 * count), entry);
    writeRecordView<uint8_t>(object, kPushCircleCount, uint8_t(count + 1));
    return true;
}

}  // namespace

int32_t pushCircleCount(const _OBJECT& object)
{
    return readRecordView<uint8_t>(object, kPushCircleCount);
}

PushCircleEntry pushCircleAt(const _OBJECT& object, int32_t index)
{
    return readRecordView<PushCircleEntry>(object, kPushCircleTable + size_t(3 * index));
}

int32_t addPushCircleObjects(const std::vector<_TILEPUSHCIRCLE>& circles)
{
    static_assert(sizeof(PushCircleEntry) == 3);
    CObjectWorld& world = objectWorld();
    _OBJECT* current = nullptr;
    bool groupEnded = true;
    int32_t made = 0;
    for (const _TILEPUSHCIRCLE& circle : circles) {
        // A separator only marks the end of a group, so repeated or trailing separators create no
        // empty objects.
        if (circle.radius == -1) {
            groupEnded = true;
            continue;
        }
        // The group's first circle both places the object and is then appended as its entry 0.
        // When creation fails, current stays null and the rest of that group is skipped; the next
        // group tries again.
        if (groupEnded) {
            current = newCircleObject(world, circle);
            groupEnded = false;
            made += current ? 1 : 0;
        }
        if (current && !appendCircle(*current, circle))
            raiseCircleLimit(__LINE__);
    }
    return made;
}

}  // namespace zq
