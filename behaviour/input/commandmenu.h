#pragma once
// The command menu of the local player's selected object: a column of icon buttons along the left
// edge (units to produce, slot upgrades, special actions, squad release, silo rockets) and a grid
// of research buttons, each a marker-pool object with its own Draw and click handlers. Which items
// exist comes from column 84 of the selected object's type; the purchase is also the host's answer
// to a client's NETMSG_ADDUNIT2BUILDLIST.

#include "objects/interface/commandmenu.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

struct PUREGFX;

// Item kinds (record view kMenuItemKind).
inline constexpr int16_t kMenuKindBuild = 0;
inline constexpr int16_t kMenuKindRelease = 2;
inline constexpr int16_t kMenuKindSpecial = 3;
inline constexpr int16_t kMenuKindSilo = 4;
inline constexpr int16_t kMenuKindReleaseAll = 5;
// The column-84 entry kind of a building the object puts up: the item chooses the building, whose
// placement then follows the mouse until a click places its site.
inline constexpr int32_t kMenuEntryPlaceBuilding = 9;
// Effect bits of an item (lDisplayFlags): greyed (not permitted), dimmed (not available now),
// hover glow.
inline constexpr uint32_t kMenuItemGreyed = 1u << 21;
inline constexpr uint32_t kMenuItemDimmed = 1u << 22;
inline constexpr uint32_t kMenuItemGlow = 1u << 23;
// Sounds: the pointer enters an item, an item is clicked.
inline constexpr int32_t kMenuEnterSound = 1272;
inline constexpr int32_t kMenuClickSound = 1273;

// The icon of a type, upgrade or action id (column 99: index and icon set 1..10); null for none.
PUREGFX* getTypeIcon(int32_t id);
// The party's supply covers one more unit of the type.
bool hasSupplyFor(int32_t type, int16_t party);
// Whether the menu shown for the object (column 84 of its type, or of its squad's special member
// that the menu follows) offers the type as a purchase (an entry of kind 2).
bool commandMenuSells(_OBJECT* object, int16_t type);
// One unit of the type into the object's build list, paid from its network (or a free unit). A
// client asks the host and answers 1; elsewhere 0 (also when nothing was bought).
int32_t buyUnitForObject(int16_t type, _OBJECT* object);
// Each in-game frame: which items can be clicked now.
void updateMenuItemAvailability();

// The Draw handlers of the items.
void drawObjectCommandMenu(_OBJECT* item);
void drawUpgradeMenuItem(_OBJECT* item);
// The click actions (the item's click handler).
void onMenuAddUnit(_OBJECT* item);
void onMenuUpgradeSlot(_OBJECT* item);
void onMenuBuyUpgrade(_OBJECT* item);
void onMenuSpecialAction(_OBJECT* item);
void onMenuSiloRocket(_OBJECT* item);
void onMenuReleaseSquad(_OBJECT* item);
void onMenuReleaseAllUnits(_OBJECT* item);
// Chooses the item's building for placement (the interface's pending building type); nothing
// without a selected object.
void onMenuPlaceBuilding(_OBJECT* item);
// The pointer enters or leaves an item.
void onMenuItemEnter(_OBJECT* item);
void onMenuItemLeave(_OBJECT* item);
// Runs the click handler of a menu item (sound 1273 first); false when it has none or is inactive.
bool clickMenuItem(_OBJECT* item);

// Forgets the looked-up icon sets and the ornaments' sprite lists.
void forgetMenuIcons();

}  // namespace zq
