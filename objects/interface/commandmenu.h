#pragma once
// The command menu of the selected object: its buttons are objects of the marker pool (type 98
// command items, type 97 research items). This holds the item words and the two entries the
// selection uses: the menu of one selected object (built, drawn and clicked by
// behaviour/input/commandmenu.h) and the top-centred preferred-target item.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Item kinds (the item's words are the record views kMenuItemHover .. kMenuItemId).
inline constexpr int16_t kMenuKindPreferredTarget = 1;
// The preferred-target item's box.
inline constexpr int16_t kPreferredTargetItemWidth = 128;
inline constexpr int16_t kPreferredTargetItemHeight = 96;

// The menu for the object (null: none): the old items go, then the object's own when it is the
// local party's.
void buildObjectCommandMenu(_OBJECT* object);
// The preferred-target item showing the id, centred at the top of a screen of that width; null
// when the marker pool is full.
_OBJECT* createPreferredTargetItem(int16_t id, int32_t screenWidth);

}  // namespace zq
