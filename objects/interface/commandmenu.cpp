// The preferred-target item in the marker pool (the menu itself: behaviour/input/commandmenu.cpp).
#include "objects/interface/commandmenu.h"

#include "behaviour/input/commandmenu.h"
#include "behaviour/input/markers.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/handlertable.h"

namespace zq {

_OBJECT* createPreferredTargetItem(int16_t id, int32_t screenWidth)
{
    CObjectWorld& world = objectWorld();
    const int16_t x = int16_t(screenWidth / 2 - kPreferredTargetItemWidth / 2);
    _OBJECT* item = createObject(world, 0, kMarkerMenuItemType, x, 0, 0, 0, 0, 0, 0, &world.markerUsed,
                                 &world.markerFree);
    if (!item)
        return nullptr;
    // Drawn by the menu's own Draw handler: the target's icon, the frame and the mark.
    item->hDraw = uint32_t(handlerTable().add(HandlerKind::Draw, &drawObjectCommandMenu, "drawObjectCommandMenu"));
    item->sBoxWidth = kPreferredTargetItemWidth;
    item->sBoxHeight = kPreferredTargetItemHeight;
    writeRecordView<int16_t>(*item, kMenuItemKind, kMenuKindPreferredTarget);
    writeRecordView<int16_t>(*item, kMenuItemId, id);
    item->bSelectable = 1;
    return item;
}

}  // namespace zq
