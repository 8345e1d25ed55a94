// The squad-slot debug label of an object.
#include "objects/drawing/squadslotlabel.h"

#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"

#include <cstdio>

namespace zq {

namespace {

// Builds an object's squad-slot label and hands it to the caller's drawer: the object is counted
// out in its squad's member list, where an object that is not found keeps index 0, and its map
// point less the view origin gives the place.
int32_t squadIndexOf(const _OBJECT& object)
{
    int32_t index = 0;
    int32_t found = 0;
    forEachObjectPtr(squadListOf(&object), [&](_OBJECT* member) {
        if (member == &object)
            found = index;
        ++index;
        return 0;
    });
    return found;
}

}  // namespace

SquadSlotLabel squadSlotLabel(const _OBJECT& object, int32_t viewX, int32_t viewY)
{
    char text[48];
    // Two int values of up to 11 characters, the fixed text and the terminator take at most 29
    // bytes, so the buffer cannot cut the label.
    std::snprintf(text, sizeof text, "%d;(ff:%d)", int(squadIndexOf(object)), int(object.sSquadSlotValue));
    return {text, object.sMapPointX - viewX, object.sMapPointY - viewY};
}

int32_t squadSlotDebugText(const _OBJECT* object, int32_t viewX, int32_t viewY, const SquadSlotTextDrawer& draw)
{
    if (!object || !draw)
        return 0;
    const SquadSlotLabel label = squadSlotLabel(*object, viewX, viewY);
    draw(label.text.c_str(), label.x, label.y);
    return 0;
}

}  // namespace zq
