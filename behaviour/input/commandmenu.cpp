// The command menu: building its items, drawing them, their availability and their clicks.
#include "behaviour/input/commandmenu.h"

#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/input/markers.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/referencevectors.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/replication/networkupdate.h"
#include "commands/session/localparty.h"
#include "commands/session/sessions.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/contentbm.h"
#include "hud/guiframe.h"
#include "hud/hudcontext.h"
#include "hud/objectinfotext.h"
#include "hud/squadinfopanels.h"
#include "hud/screenfader.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/buildlist.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>

namespace zq {

namespace {

// Type columns: supply (27, 29), the menu (84), the icon (99), the item kind (115), the group
// size of a holder (346), the special-member redirection (487).
constexpr int32_t kColSupplyCount = 27;
constexpr int32_t kColSupplyEach = 29;
// Column 84 is read in groups of four values: value 0 of a group is the id of what the entry
// offers, value 2 the kind of entry that picks its click handler.
constexpr int32_t kColMenu = 84;
constexpr int32_t kColIcon = 99;
constexpr int32_t kColItemKind = 115;
constexpr int32_t kColGroupSize = 346;
constexpr int32_t kColSpecialRedirect = 487;
constexpr int32_t kMenuEntryPurchase = 2;
constexpr int32_t kItemKindCommand = 6;
constexpr int32_t kItemKindResearch = 7;
constexpr int32_t kItemGap = 3;
// The box side in pixels for an item whose size sprite cannot be loaded.
constexpr int32_t kDefaultItemSide = 64;
constexpr int32_t kDetailPanelWidth = 400;
constexpr int32_t kDetailPanelHeight = 500;
constexpr int32_t kDetailPanelOffset = 136;
// Types with this flag show how many of them are queued and the bar of the one in production; for
// other types the count text is limited to the free units.
constexpr uint32_t kFlagQueueCount = 1u << 27;
// Sprite indexes in the first icon set, unlike the two silo state words below, which are compared
// with the states the party reports.
constexpr int32_t kSiloEmpty = 15;
constexpr int32_t kSiloLoaded = 16;
constexpr int16_t kSiloStateLoaded = 1021;
constexpr int16_t kSiloStateLoading = 1020;
// The ornaments: the interface frame's top-left corner around a 128 x 64 box drawn 1 pixel inside;
// the preferred-target item's frame and mark; the research item's finished mark and its blink.
constexpr int32_t kOrnamentWidth = 128;
constexpr int32_t kOrnamentHeight = 64;
constexpr int32_t kOrnamentInset = 1;
constexpr int32_t kPrefFrameHalf = 128;
constexpr int32_t kPrefMarkHalf = 64;
constexpr size_t kPrefFrameSprite = 1;
constexpr size_t kResearchMarkSprite = 7;
constexpr int32_t kResearchMarkOffset = 40;
constexpr int32_t kResearchBlinkMs = 500;
constexpr int32_t kSiloBlinkMs = 700;
constexpr int16_t kResearching = 1;
constexpr int16_t kResearched = 2;
// The extension record's flag that takes the build items away.
constexpr uint32_t kExtNoBuildItems = 1u << 23;

// The order is fixed by the data: value 1 of a type's column 99 numbers these sets from 1, and
// getTypeIcon subtracts 1. Entries 0 and 6 also supply the box sizes of the items, and entry 0 the
// silo sprites.
constexpr const char* kIconSets[10] = {"GUI_HU_Icons",  "GUI_HB_Icons",  "GUI_AU_Icons",  "GUI_AB_Icons",
                                       "GUI_CU_Icons",  "GUI_CB_Icons",  "GUI_HUp_Icons", "GUI_AUp_Icons",
                                       "GUI_CUp_Icons", "GUI_PR_Icons"};

std::array<CResString, 10>& iconSets()
{
    static std::array<CResString, 10> sets;
    // The initialiser of this static runs once, on the first call, after the array above it
    // exists; later calls just return the named lists.
    static const bool named = [] {
        for (size_t i = 0; i < sets.size(); ++i)
            sets[i].setName(kIconSets[i]);
        return true;
    }();
    (void)named;
    return sets;
}

CResString& prefFrameList()
{
    static CResString list("guiFrame");
    return list;
}
CResString& prefMarkList()
{
    static CResString list("guiPrefTarget");
    return list;
}
CResString& researchMarkList()
{
    static CResString list("GUI_sgef");
    return list;
}

PUREGFX* spriteOf(CResString& list, size_t index)
{
    // The result is null when the resource does not load, is no sprite list, or has no sprite at
    // the index, so callers check it before drawing.
    auto* sprites = dynamic_cast<CPureGfxList*>(list.getGfx(true));
    return sprites && index < sprites->size() ? sprites->getAt(index) : nullptr;
}

// An item's kind, id and slot live in views on its object record. createItem writes them as
// int16_t, and these readers must use the same width.
int16_t itemKind(const _OBJECT& item)
{
    return readRecordView<int16_t>(item, kMenuItemKind);
}
int16_t itemId(const _OBJECT& item)
{
    return readRecordView<int16_t>(item, kMenuItemId);
}
int16_t itemSlot(const _OBJECT& item)
{
    return readRecordView<int16_t>(item, kMenuItemSlot);
}

// The first object of the lock list stands for the whole selection in the menu: its type gives the
// entries, its network the stock and its progress the bars. Null when nothing is locked.
_OBJECT* firstLocked()
{
    _OBJECT* first = nullptr;
    forEachObjectPtr(&objectWorld().lockList, [&](_OBJECT* object) {
        if (!first)
            first = object;
        return 0;
    });
    return first;
}

// The squad's special member while the type asks for it, stopping at an object already visited.
_OBJECT* redirected(_OBJECT* object)
{
    std::set<const _OBJECT*> visited;
    // The visited set ends a circle. If A leads to B and B back to A, both are entered once, the
    // second insertion of A fails, and A is returned.
    while (object && typeHas(object->sGroup, kColSpecialRedirect) && visited.insert(object).second) {
        _OBJECT* special = findSquadMemberWithCol102(object);
        if (!special || special == object)
            break;
        object = special;
    }
    return object;
}

bool permitted(int16_t party, int32_t id)
{
    const _PARTY* record = partyRecord(party);
    // An id outside the party's table counts as not permitted. The sign is tested first, since a
    // negative id would turn into a huge index when converted to size_t.
    return record && id >= 0 && size_t(id) < record->itemEnabled.size() && record->itemEnabled[size_t(id)];
}

int32_t requestInt(_OBJECT* object, int32_t code, int32_t parameter)
{
    return do_obj_request(object, nullptr, code, parameter).asInteger();
}

bool onHostPath()
{
    return objectsOnHostPath();
}

_PRICE networkStock(const _OBJECT* object, int16_t party)
{
    // The object's own network comes first, the main network of the party second. With neither, a
    // default price is returned as the stock.
    if (const CResNetwork* network = resNetworks().network(object ? object->sResNetIndex : -1))
        return network->stock;
    const _PARTY* record = partyRecord(party);
    if (const CResNetwork* network = resNetworks().network(record ? record->sMainNetwork : -1))
        return network->stock;
    return {};
}

// Registers a function under its name and gives back the handle, the form in which an item's
// record keeps its handlers.
template <typename Fn>
int32_t handle(HandlerKind kind, Fn* fn, const char* name)
{
    return handlerTable().add(kind, fn, name);
}

_OBJECT* createItem(int16_t type, int16_t id, int16_t slot, int16_t kind, void (*click)(_OBJECT*), const char* name)
{
    CObjectWorld& world = objectWorld();
    // The type decides the look: research items take their size from the first sprite of set 6 and
    // have their own drawing handler, the others use set 0.
    const bool research = type == kMarkerMenuType;
    PUREGFX* sizeIcon = spriteOf(iconSets()[research ? 6 : 0], 0);
    _OBJECT* item =
        createObject(world, 0, type, 0, 0, 0, 0, 0, 0, 0, &world.markerUsed, &world.markerFree);
    if (!item)
        return nullptr;
    item->hDraw = uint32_t(research ? handle(HandlerKind::Draw, &drawUpgradeMenuItem, "drawUpgradeMenuItem")
                                    : handle(HandlerKind::Draw, &drawObjectCommandMenu, "drawObjectCommandMenu"));
    // Click and pointer handlers are registered as drawing handlers because they share the
    // signature void(_OBJECT*). runHandler asks for that same kind, so the two must change
    // together.
    item->hClick = uint32_t(handle(HandlerKind::Draw, click, name));
    item->hPointerEnter = uint32_t(handle(HandlerKind::Draw, &onMenuItemEnter, "onMenuItemEnter"));
    item->hPointerLeave = uint32_t(handle(HandlerKind::Draw, &onMenuItemLeave, "onMenuItemLeave"));
    item->sBoxWidth = sizeIcon ? sizeIcon->sWidth : kDefaultItemSide;
    item->sBoxHeight = sizeIcon ? sizeIcon->sHeight : kDefaultItemSide;
    writeRecordView<int16_t>(*item, kMenuItemId, id);
    writeRecordView<int16_t>(*item, kMenuItemSlot, slot);
    writeRecordView<int16_t>(*item, kMenuItemKind, kind);
    writeRecordView<int16_t>(*item, kMenuItemHover, 0);
    // A new item refuses clicks until updateMenuItemAvailability or refreshItem has found that its
    // action can be taken.
    item->bSelectable = 0;
    item->lSortValue = item->lUniqueId;
    return item;
}

void runHandler(uint32_t h, _OBJECT* item)
{
    // A handle that is unknown or belongs to another kind of handler gives null here, and the
    // click then does nothing.
    if (auto* fn = handlerAs<void(_OBJECT*)>(handlerTable().find(int32_t(h)), HandlerKind::Draw))
        fn(item);
}

// Screen position of an item's box, top-left.
void itemPosition(const _OBJECT& item, int32_t& x, int32_t& y)
{
    const int32_t w = item.sBoxWidth;
    const int32_t h = item.sBoxHeight;
    const int16_t slot = itemSlot(item);
    // Research items fill columns of ten from the top. With a 64 x 64 box, slot 13 lies in column
    // 1, row 3: x = 1 * 67 + 2 = 69 and y = 3 * 67 = 201.
    if (item.sGroup == kMarkerMenuType) {
        x = (slot / 10) * (w + kItemGap) + 2;
        y = (slot % 10) * (h + kItemGap);
    } else if (itemKind(item) == kMenuKindPreferredTarget) {
        x = gameShell().view().width / 2 - w / 2;
        y = 0;
    } else {
        // The other items form one column at the left edge, so slot 2 with a height of 64 starts
        // at y = 134.
        x = 2;
        y = slot * (h + kItemGap);
    }
}

// Changes the look alone; whether a click is accepted depends on bSelectable, so callers keep the
// two in step.
void setActiveLook(_OBJECT& item, bool active)
{
    if (active)
        item.lDisplayFlags &= ~kMenuItemDimmed;
    else
        item.lDisplayFlags |= kMenuItemDimmed;
}

// The item's state before it is drawn; false when it draws nothing this frame.
bool refreshItem(_OBJECT& item, _OBJECT* selected)
{
    const int16_t local = getLocalParty();
    const int16_t id = itemId(item);
    switch (itemKind(item)) {
    case kMenuKindBuild:
        // The menu is built from permitted entries, so this catches a permission that was lost
        // while the menu stands open. Greyed replaces dimmed, and the item can come back once the
        // permission returns.
        if (!permitted(local, id)) {
            item.lDisplayFlags = (item.lDisplayFlags | kMenuItemGreyed) & ~kMenuItemDimmed;
            item.bSelectable = 0;
        } else {
            item.lDisplayFlags &= ~kMenuItemGreyed;
            setActiveLook(item, item.bSelectable != 0);
        }
        // The item is marked for removal and can no longer be clicked, but the true below still
        // lets it be drawn this once.
        if (const _OBJEXT* ext = selected ? objExtOf(selected) : nullptr; ext && (ext->lFlags & kExtNoBuildItems)) {
            item.bSelectable = 0;
            item.bDeleted = 1;
        }
        return true;
    case kMenuKindRelease:
    case kMenuKindReleaseAll: {
        const int32_t held = selected ? requestInt(selected, kReqHeldCount, 0) : 0;
        const int32_t group = selected ? typeLong(selected->sGroup, kColGroupSize, 1) : 0;
        const int32_t slot = itemSlot(item);
        // A group size of 0 counts as one.
        const int32_t g = group > 0 ? group : 1;
        // Each slot stands for one group of the held units, the last one perhaps incomplete. With
        // 7 held in groups of 3, slots 0 and 1 are full, slot 2 is active for the remaining unit,
        // and slot 3 is dimmed.
        const bool active = slot < held / g || (slot == held / g && held % g != 0);
        item.bSelectable = active ? 1 : 0;
        setActiveLook(item, active);
        return true;
    }
    case kMenuKindSpecial:
    case kMenuKindSilo: {
        // The menu was built for the redirected object, so the same redirection is needed here to
        // ask the object that offers the action.
        _OBJECT* target = redirected(selected);
        const int32_t answer = target ? requestInt(target, kReqActionStatus, id) : -1;
        // An answer of -1, also used when nothing is selected, means that the action is gone: the
        // item is removed and not drawn.
        if (answer == -1) {
            item.bDeleted = 1;
            item.bSelectable = 0;
            return false;
        }
        // 1 makes the action available and 0 blocks it. Another answer leaves the item as it was
        // in the last frame.
        if (answer == 0 || answer == 1) {
            item.bSelectable = answer;
            setActiveLook(item, answer == 1);
        }
        // A blocked silo item disappears from the screen while a blocked special action stays
        // visible and dimmed. The silo item is kept in the list, so it shows again once the answer
        // is 1.
        return itemKind(item) != kMenuKindSilo || item.bSelectable != 0;
    }
    default: return true;
    }
}

uint32_t itemColour(const _OBJECT& item)
{
    const int16_t local = getLocalParty();
    // The party index is checked against the nine colours of the table; outside it, white is
    // blended with white.
    const uint32_t base = blendARGB(0xFFFFFFFF, local >= 0 && local < 9 ? g_partyColors[local] : 0xFFFFFFFF, 0.3f);
    // The order of these tests is the rank of the looks: greyed beats dimmed, and dimmed beats the
    // glow of the pointer, so an item that cannot be used does not light up.
    if (item.lDisplayFlags & kMenuItemGreyed)
        return 0xFF404040;
    if (item.lDisplayFlags & kMenuItemDimmed)
        return 0xFF707070;
    if (item.lDisplayFlags & kMenuItemGlow)
        return 0xFFFFFFFF;
    return base;
}

void drawIcon(CGfxEngine& gfx, const _OBJECT& item, PUREGFX* icon, int32_t x, int32_t y, bool shadow)
{
    // The shadow is the item's box moved 5 pixels right and down. It must come before the two
    // passes of the icon, which would otherwise be covered where they overlap.
    if (shadow) {
        gfx.setBlendFx(112);
        gfx.setColor(0xFF404040);
        gfx.drawRect(x + 5, y + 5, x + item.sBoxWidth + 5, y + item.sBoxHeight + 5);
    }
    gfx.setBlendFx(3);
    gfx.setColor(0xA0323232);
    gfx.drawPureGfxAt(icon, x, y);
    gfx.setBlendFx(4);
    gfx.setColor(itemColour(item));
    gfx.drawPureGfxAt(icon, x, y);
}

void drawCountText(CGfxEngine& gfx, const _OBJECT& item, int32_t x, int32_t y)
{
    const int16_t id = itemId(item);
    const int16_t local = getLocalParty();
    // Without the flag, neither queue nor production is looked at, and the text can show free
    // units alone.
    const bool counts = getTypeObjectFlags(id) & kFlagQueueCount;
    int32_t queued = 0;
    _OBJECT* producer = nullptr;
    if (counts) {
        // The queue is summed over the build lists of the whole selection, while the unit in
        // production is looked for in the first selected object alone.
        forEachObjectPtr(&objectWorld().lockList, [&](_OBJECT* object) {
            queued += buildListCountOfType(buildListOf(object), id);
            return 0;
        });
        if (_OBJECT* first = firstLocked()) {
            const CObjectVector* production = do_obj_getCol(first, 1);
            if (production && production->size() > 0) {
                // Collection 1 holds what the object is producing. Its first entry counts if it
                // still resolves to an object of this item's type.
                _OBJECT* made = getRefObject(production->entries().front());
                if (made && made->sGroup == id)
                    producer = first;
            }
        }
    }
    // The unit in production is added to the waiting ones. With 3 queued, 1 in production and 2
    // free units, the text becomes "4(+2)".
    const int32_t shown = queued + (producer ? 1 : 0);
    const int32_t free = countPartyFreeUnits(local, id);
    if (shown == 0 && free == 0 && !producer)
        return;
    char text[32] = "";
    if (counts && shown != 0)
        std::snprintf(text, sizeof text, "%d", shown);
    if (free != 0) {
        // The free units are appended behind the count, so the remaining room in the buffer is
        // what the second snprintf may use.
        const size_t used = std::char_traits<char>::length(text);
        std::snprintf(text + used, sizeof text - used, "(+%d)", free);
    }
    const CFont* font = g_contentStyle.fonts[0];
    // The width stays 0 without a font or text, which leaves the progress bar below its full
    // length.
    const int32_t width = font && text[0] ? font->getTextWidth(-1, text) : 0;
    if (counts) {
        gfx.setBlendFx(112);
        gfx.setColor(0xFF505050);
        gfx.drawRect(x + 1, y + 1, x + 127, y + 12);
    }
    if (text[0] && font) {
        gfx.setFont(font);
        gfx.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 0);
        gfx.setBlendFx(4);
        gfx.setColor(0xFFB4B4B4);
        gfx.drawText(text, x + 126 - width, y + 2);
        // The engine keeps its text effect between calls, so it is set back to 0 here; otherwise
        // later drawings would inherit the shadow.
        gfx.setPureGfxEffect(0, 0);
    }
    if (producer) {
        gfx.setBlendFx(111);
        gfx.setColor(0xFF505050);
        // The bar takes the room left of the text. With a text 23 pixels wide and a progress of
        // 0.5 it runs int(100 * 0.5) = 50 pixels from x + 3. The clamp keeps it inside that room.
        const float progress = std::clamp(producer->fProgress, 0.0f, 1.0f);
        gfx.drawRect(x + 3, y + 5, x + 3 + int32_t(float(123 - width) * progress), y + 10);
    }
}

void drawSilos(CGfxEngine& gfx, int32_t x, int32_t y)
{
    std::vector<int16_t> states;
    do_party_getSiloStates(getLocalParty(), states);
    // At most 32 silos are drawn, in rows of six with 20 pixels between them: the silo with index
    // 7 stands in column 1 of row 1, at x + 24, y + 24.
    const size_t count = std::min<size_t>(states.size(), 32);
    const bool blink = (g_hud.clockMs / kSiloBlinkMs) % 2 != 0;
    gfx.setBlendFx(6);
    gfx.setColor(0x64FFFFFF);
    for (size_t k = 0; k < count; ++k) {
        // A loaded silo keeps the full sprite. One that is loading changes between full and empty
        // every 700 ms, and any other state shows empty.
        int32_t sprite = kSiloEmpty;
        if (states[k] == kSiloStateLoaded || (states[k] == kSiloStateLoading && blink))
            sprite = kSiloLoaded;
        if (PUREGFX* icon = spriteOf(iconSets()[0], size_t(sprite)))
            gfx.drawPureGfxAt(icon, x + 4 + int32_t(k % 6) * 20, y + 4 + int32_t(k / 6) * 20);
    }
}

// The preferred-target item's frame and, while its target lives, its mark; other items the frame's
// top-left corner.
void drawOrnament(CGfxEngine& gfx, int16_t kind, int32_t x, int32_t y)
{
    if (kind != kMenuKindPreferredTarget) {
        drawGuiFramePieces(gfx, kOrnamentInset, 1.0f, kFramePieceTopLeft,
                           {x, y, x + kOrnamentWidth, y + kOrnamentHeight});
        return;
    }
    // The frame is centred on the view by its own half width, not by the item's box, so x is not
    // used for this kind.
    const int32_t centre = gameShell().view().width / 2;
    gfx.setBlendFx(6);
    gfx.setColor(0xFFFFFFFF);
    if (PUREGFX* frame = spriteOf(prefFrameList(), kPrefFrameSprite))
        gfx.drawPureGfxAt(frame, centre - kPrefFrameHalf, y);
    // The frame stays when the marked target is gone or dead; just the mark on it depends on a
    // living target.
    if (!getRefObjectLive(selectionState().markerRef))
        return;
    gfx.setBlendFx(4);
    gfx.setColor(0xFF646464);
    if (PUREGFX* mark = spriteOf(prefMarkList(), 0))
        gfx.drawPureGfxAt(mark, centre - kPrefMarkHalf, y);
}

// The research state marks: the finished mark, or while the lab researches the item a bar with its
// progress and the mark blinking every half second.
void drawResearchState(CGfxEngine& gfx, int16_t id, int16_t state, int32_t x, int32_t y)
{
    PUREGFX* mark = spriteOf(researchMarkList(), kResearchMarkSprite);
    const auto drawMark = [&] {
        if (!mark)
            return;
        gfx.setBlendFx(6);
        gfx.setColor(0x60FFFFFF);
        gfx.drawPureGfxAt(mark, x + kResearchMarkOffset, y + kResearchMarkOffset);
    };
    if (state == kResearched) {
        drawMark();
        return;
    }
    if (state != kResearching)
        return;
    _OBJECT* lab = firstLocked();
    // The state belongs to the party, so the item may be under research in another building. The
    // bar then stays away, since the selected object's progress is not that of this item, and the
    // blinking mark remains.
    const bool here = lab && do_obj_getResearchItem(lab) == id;
    if (here) {
        gfx.setBlendFx(112);
        gfx.setColor(0xFF505050);
        gfx.drawRect(x + 1, y + 1, x + 63, y + 12);
    }
    // Odd half seconds show the mark: a clock of 1700 ms gives 3 and draws it, 1200 ms gives 2 and
    // does not.
    if ((g_hud.clockMs / kResearchBlinkMs) % 2 != 0)
        drawMark();
    if (here) {
        gfx.setBlendFx(111);
        gfx.setColor(0xFF505050);
        const float progress = std::clamp(lab->fProgress, 0.0f, 1.0f);
        gfx.drawRect(x + 2, y + 5, x + 2 + int32_t(60.0f * progress), y + 10);
    }
}

bool pointerOver(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const IGameShell& shell = gameShell();
    const int32_t mx = shell.mouseScreenX(), my = shell.mouseScreenY();
    // Both edges belong to the box. Since neighbouring boxes lie kItemGap pixels apart, the
    // pointer is still over one item at a time.
    return mx >= x && mx <= x + w && my >= y && my <= y + h;
}

// The group detail panel of the item under the pointer (at x, y): its price against the party's
// stock. It stands `offset` pixels right of the item's left edge; where the screen's right edge
// would cut it, left of the item instead, and never below the screen's bottom, so that it stays
// whole on the screen and leaves the item it explains in sight.
void drawItemDetail(int16_t id, int32_t x, int32_t y, int32_t offset, uint32_t top, uint32_t bottom)
{
    const int16_t local = getLocalParty();
    SetGroupDetailText(id, local, networkStock(firstLocked(), local));
    CGroupDetailInfo& panel = g_groupDetailInfo;
    // The panel gets its text and a first rectangle before its height is asked; the final place is
    // computed from that height and set below.
    panel.setRect(x + offset, y, kDetailPanelWidth, kDetailPanelHeight);
    const GameView view = gameShell().view();
    const int32_t height = std::min(panel.getHeight(), kDetailPanelHeight);
    int32_t left = x + offset;
    // With a view 1024 wide, an item at x = 700 and an offset of 136, the panel would end at 1236,
    // so it moves to 700 - 3 - 400 = 297. On a screen too narrow for either side it starts at 0.
    if (left + kDetailPanelWidth > view.width)
        left = x - kItemGap - kDetailPanelWidth;
    left = std::max(left, 0);
    // Moves the panel up as far as its height demands: in a view 768 high, a panel of 500 for an
    // item at y = 400 starts at 268. The outer max keeps the top edge visible when the panel is
    // taller than the view.
    const int32_t upper = std::max(std::min(y, view.height - height), 0);
    panel.setRect(left, upper, kDetailPanelWidth, kDetailPanelHeight);
    panel.lCorner[0] = panel.lCorner[1] = top;
    panel.lCorner[2] = panel.lCorner[3] = bottom;
    panel.draw();
}

// The name of the item's action (row 5 of the language texts) right of the item.
void drawItemName(CGfxEngine& gfx, int16_t id, int32_t x, int32_t y)
{
    const char* text = TypeText(kTypeTextRow, id, 0);
    const CFont* font = g_contentStyle.fonts[0];
    if (!font || !text[0])
        return;
    gfx.setFont(font);
    gfx.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 0);
    gfx.setBlendFx(4);
    gfx.setColor(0xFFB4B4B4);
    gfx.drawText(text, x, y);
    gfx.setPureGfxEffect(0, 0);
}

// The caption along the bottom of a buying or placing item: the name of what it makes on the
// left and its price on the right, each resource's amount in the resource's colour (blue, green,
// yellow, red as the resource bar orders them), on a dark band so that both read over the icon.
void drawItemCaption(CGfxEngine& gfx, int16_t id, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const CFont* font = g_contentStyle.fonts[0];
    if (!font)
        return;
    // The band is one text line high plus a pixel above and below, measured up from the lower edge
    // of the box.
    const int32_t band = font->getLineHeight() + 2;
    gfx.setBlendFx(112);
    gfx.setColor(0xC0101418);
    gfx.drawRect(x + 1, y + h - band, x + w - 1, y + h - 1);
    gfx.setFont(font);
    gfx.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 0);
    gfx.setBlendFx(4);
    const _PRICE price = getTypePrice(g_itemDb, id);
    struct Amount {
        float value;
        uint32_t colour;
    };
    const Amount amounts[] = {{price.fBlue, 0xFF70A0FF}, {price.fGreen, 0xFF70E070},
                              {price.fYellow, 0xFFF0D050}, {price.fRed, 0xFFFF7060}};
    int32_t right = x + w - 3;
    // The amounts are placed from the right edge leftwards, so the loop runs backwards to make
    // them read in the order of the array. A resource that costs nothing takes no room.
    for (int32_t i = 3; i >= 0; --i) {
        if (amounts[i].value <= 0.0f)
            continue;
        char text[16];
        // Fractions are cut off, not rounded: 12.9 is shown as 12.
        std::snprintf(text, sizeof text, "%d", int32_t(amounts[i].value));
        right -= font->getTextWidth(-1, text);
        gfx.setColor(amounts[i].colour);
        gfx.drawText(text, right, y + h - band + 1);
        right -= 4;
    }
    // The name as far as it fits left of the price.
    std::string name = TypeText(kTypeTextRow, id, 0);
    // Whatever is left of the price limits the name. It loses characters from its end until it
    // stays 4 pixels clear of the amounts, and if none fit, no name is drawn.
    while (!name.empty() && x + 3 + font->getTextWidth(-1, name.c_str()) > right - 4)
        name.pop_back();
    if (!name.empty()) {
        gfx.setColor(0xFFE0E0E0);
        gfx.drawText(name.c_str(), x + 3, y + h - band + 1);
    }
    gfx.setPureGfxEffect(0, 0);
}

}  // namespace

PUREGFX* getTypeIcon(int32_t id)
{
    const int32_t index = typeLong(id, kColIcon, 0);
    const int32_t set = typeLong(id, kColIcon, 1);
    // Value 1 of column 99 is the set, counted from 1, and value 0 the sprite in it: the values 5
    // and 2 mean sprite 5 of "GUI_HB_Icons". A set outside 1 to 10 means that the type has no
    // icon.
    if (set < 1 || set > 10 || index < 0)
        return nullptr;
    return spriteOf(iconSets()[size_t(set - 1)], size_t(index));
}

bool hasSupplyFor(int32_t type, int16_t party)
{
    // The need is the supply of one unit times the number of units. With 2 and 5 it is 10; a party
    // with a maximum of 100, 60 bound and 30 in use just passes, since 60 + 30 + 10 = 100.
    const int32_t need = typeLong(type, kColSupplyEach) * typeLong(type, kColSupplyCount);
    // A type that needs no supply passes before the party is looked up, so it passes even without
    // a party record.
    if (need == 0)
        return true;
    const _PARTY* record = partyRecord(party);
    return record && GetPartyMaxSupplyPoints(*record) >= record->sSupplyBound + record->sSupply + need;
}

bool commandMenuSells(_OBJECT* object, int16_t type)
{
    // The menu shown for the object may be its squad's special member's.
    for (const _OBJECT* shown : {static_cast<const _OBJECT*>(object), static_cast<const _OBJECT*>(redirected(object))}) {
        if (!shown)
            continue;
        const int32_t entries = g_itemDb.getCount(shown->sGroup, kColMenu) / 4;
        for (int32_t i = 0; i < entries; ++i) {
            // The kind must be a purchase: a type that is listed for placing, upgrading or
            // research does not count as sold.
            if (g_itemDb.getLong(shown->sGroup, kColMenu, int16_t(4 * i)) == type &&
                g_itemDb.getLong(shown->sGroup, kColMenu, int16_t(4 * i + 2)) == kMenuEntryPurchase)
                return true;
        }
    }
    return false;
}

// The result tells whether a request was sent to the host, not whether the purchase succeeded: a
// completed purchase on this side returns 0, just like a refused one.
int32_t buyUnitForObject(int16_t type, _OBJECT* object)
{
    if (!object)
        return 0;
    CResNetwork* network = resNetworks().network(object->sResNetIndex);
    if (!network)
        return 0;
    const _PRICE price = getTypePrice(g_itemDb, type);
    const bool free = countPartyFreeUnits(object->sParty, type) > 0;
    // A free unit of the type replaces both the price and the supply check. Otherwise the stock of
    // the object's own network must cover the price; the party's main network does not step in
    // here.
    if (!free && !(_PRICE::isAtLeast(network->stock, price) && hasSupplyFor(type, object->sParty)))
        return 0;
    // A client stops here with its request. It changes neither its stock nor its free units, so
    // the checks above merely save a pointless message.
    if (objectsOnClient()) {
        writeClientRequest(NetMsg<NETMSG_ADDUNIT2BUILDLIST>{object->sHostObjNr, type});
        return 1;
    }
    // A full build list takes nothing: nothing is charged then.
    if (!addUnit2BuildList(type, object, 0, 0))
        return 0;
    g_interfaceRefresh |= kMouseRefreshBit;
    // A free unit is used up before any resources are spent, and then the stock stays as it was.
    // This is the same condition that let the purchase through above.
    if (free) {
        removePartyFreeUnit(object->sParty, type);
    } else {
        _PRICE::subtractAssign(price, network->stock);
        // The host sends the network's new stock to the clients, because the subtraction changed
        // just its own copy.
        if (css_isHost())
            netmsgNwUpdate(network->sNr);
    }
    return 0;
}

void buildObjectCommandMenu(_OBJECT* object)
{
    // The redirection comes before the tests below, so party and type are those of the object
    // whose menu is really shown.
    object = redirected(object);
    // The old items are released before the tests, so a call with null or with another party's
    // object clears the menu instead of leaving a stale one.
    freeMarkerObjects();
    if (!object || object->sParty != getLocalParty() || gameShell().isDedicatedServer())
        return;
    const int16_t type = object->sGroup;
    const int32_t entries = g_itemDb.getCount(type, kColMenu) / 4;
    const int16_t local = getLocalParty();
    int16_t slot = 0;
    for (int32_t i = 0; i < entries; ++i) {
        const auto id = int16_t(g_itemDb.getLong(type, kColMenu, int16_t(4 * i)));
        const int32_t kind = g_itemDb.getLong(type, kColMenu, int16_t(4 * i + 2));
        // Leaving the switch with break uses up a slot, while continue goes to the next entry
        // without one. If the second of three build entries is not permitted, the third moves up
        // to slot 1.
        switch (kind) {
        case 2:
        case 3:
        case 4:
            if (!permitted(local, id))
                continue;
            // The three kinds differ in their click handler, and kind 4 also in its object type,
            // which gives it the research drawing and the columns of ten. All three share the item
            // kind for building.
            if (kind == 2)
                createItem(kMarkerMenuItemType, id, slot, kMenuKindBuild, &onMenuAddUnit, "onMenuAddUnit");
            else if (kind == 3)
                createItem(kMarkerMenuItemType, id, slot, kMenuKindBuild, &onMenuUpgradeSlot, "onMenuUpgradeSlot");
            else
                createItem(kMarkerMenuType, id, slot, kMenuKindBuild, &onMenuBuyUpgrade, "onMenuBuyUpgrade");
            break;
        case 5: createItem(kMarkerMenuItemType, id, slot, kMenuKindRelease, &onMenuReleaseSquad, "onMenuReleaseSquad"); break;
        case 6:
            // An action the object does not offer keeps its slot empty.
            if (requestInt(object, kReqActionStatus, id) != -1)
                createItem(kMarkerMenuItemType, id, slot, kMenuKindSpecial, &onMenuSpecialAction, "onMenuSpecialAction");
            break;
        case 7: createItem(kMarkerMenuItemType, id, slot, kMenuKindSilo, &onMenuSiloRocket, "onMenuSiloRocket"); break;
        case 8:
            createItem(kMarkerMenuItemType, id, slot, kMenuKindReleaseAll, &onMenuReleaseAllUnits, "onMenuReleaseAllUnits");
            break;
        case kMenuEntryPlaceBuilding:
            if (!permitted(local, id))
                continue;
            createItem(kMarkerMenuItemType, id, slot, kMenuKindBuild, &onMenuPlaceBuilding, "onMenuPlaceBuilding");
            break;
        default: continue;
        }
        ++slot;
    }
}

void drawObjectCommandMenu(_OBJECT* item)
{
    if (!item || gameShell().isDedicatedServer())
        return;
    _OBJECT* selected = firstLocked();
    // The state is refreshed before anything is drawn, since an item may turn out to be removed or
    // hidden in this very frame.
    if (!refreshItem(*item, selected))
        return;
    int32_t x = 0, y = 0;
    itemPosition(*item, x, y);
    const GameView view = gameShell().view();
    // Items are objects with map positions, so the view's origin is added anew at each drawing.
    // Otherwise the item's map position would stay behind when the view scrolls.
    item->fSubX = float(view.left + x);
    item->fSubY = float(view.top + y);
    const int16_t kind = itemKind(*item);
    CGfxEngine& gfx = objectDrawEngine();
    // The explanation is drawn before the icon is looked up, so an item without an icon still
    // shows it.
    if (kind != kMenuKindPreferredTarget && pointerOver(x, y, item->sBoxWidth, item->sBoxHeight)) {
        if (kind == kMenuKindBuild || kind == kMenuKindSilo)
            drawItemDetail(itemId(*item), x, y, kDetailPanelOffset, 0xFF505050, 0xFFA0A0A0);
        else
            drawItemName(gfx, itemId(*item), x + item->sBoxWidth + 5, y);
    }
    PUREGFX* icon = getTypeIcon(itemId(*item));
    if (!icon)
        return;
    drawIcon(gfx, *item, icon, x, y, kind != kMenuKindPreferredTarget);
    if (kind == kMenuKindBuild || kind == kMenuKindRelease || kind == kMenuKindReleaseAll) {
        gfx.setBlendFx(111);
        gfx.setColor(0xFF404040);
        gfx.setLineWidth(1);
        gfx.drawFrame(x - 1, y - 1, x + item->sBoxWidth, y + item->sBoxHeight, 0);
    }
    if (kind == kMenuKindSilo)
        drawSilos(gfx, x, y);
    // These texts come after the icon and its frame, as they would be covered by them otherwise.
    if (kind == kMenuKindBuild) {
        drawItemCaption(gfx, itemId(*item), x, y, item->sBoxWidth, item->sBoxHeight);
        drawCountText(gfx, *item, x, y);
    }
    drawOrnament(gfx, kind, x, y);
}

void drawUpgradeMenuItem(_OBJECT* item)
{
    _OBJECT* selected = firstLocked();
    if (!item || !selected || gameShell().isDedicatedServer())
        return;
    const int16_t id = itemId(*item);
    _PARTY* party = partyRecord(selected->sParty);
    _PARTY* local = partyRecord(getLocalParty());
    // The queue is read from the local party, but the research state from the party that owns the
    // selected object.
    const int32_t queued = local ? upgradeQueuePosition(*local, id) : -1;
    const int16_t state = party && size_t(id) < party->itemStates.size() ? party->itemStates[size_t(id)] : 0;
    // An item that is queued, under research (1) or finished (2) is closed here at each drawing,
    // whatever updateMenuItemAvailability decided before, so it cannot be bought twice.
    if (queued != -1 || state == 1 || state == 2)
        item->bSelectable = 0;
    setActiveLook(*item, item->bSelectable != 0);
    int32_t x = 0, y = 0;
    itemPosition(*item, x, y);
    const GameView view = gameShell().view();
    item->fSubX = float(view.left + x);
    item->fSubY = float(view.top + y);
    CGfxEngine& gfx = objectDrawEngine();
    PUREGFX* icon = getTypeIcon(id);
    if (!icon)
        return;
    drawIcon(gfx, *item, icon, x, y, true);
    gfx.setBlendFx(111);
    gfx.setColor(0xFF404040);
    gfx.setLineWidth(1);
    gfx.drawFrame(x - 1, y - 1, x + item->sBoxWidth, y + item->sBoxHeight, 0);
    drawResearchState(gfx, id, state, x, y);
    if (queued != -1) {
        char text[16];
        // The shown number starts at 2: queue position 0 appears as "2." and position 1 as "3.".
        std::snprintf(text, sizeof text, "%d.", queued + 2);
        if (const CFont* font = g_contentStyle.fonts[0]) {
            gfx.setFont(font);
            gfx.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 0);
            gfx.setBlendFx(4);
            gfx.setColor(0xFFB4B4B4);
            gfx.drawText(text, x + 62 - font->getTextWidth(-1, text), y + 2);
            gfx.setPureGfxEffect(0, 0);
        }
    }
    // The panel stands 72 pixels from the item's left edge, 8 beyond a box 64 wide, closer than
    // for the other menu because research icons are narrower.
    if (pointerOver(x, y, item->sBoxWidth, item->sBoxHeight))
        drawItemDetail(id, x, y, 64 + 8, 0xFFA0A0A0, 0xFF505050);
}

void updateMenuItemAvailability()
{
    _OBJECT* selected = firstLocked();
    if (!selected)
        return;
    const int16_t local = getLocalParty();
    const _PRICE stock = networkStock(selected, local);
    const bool client = objectsOnClient();
    // One object that cannot take orders blocks the items for the whole selection, since the
    // result is combined over the lock list.
    bool ready = true;
    forEachObjectPtr(&objectWorld().lockList, [&](_OBJECT* object) {
        if (client) {
            // A client relies on the ready flag in the object's attributes, while the other side
            // works the same question out from the object's state and network.
            ready = ready && (object->lObjAttribs3 & kAttr3OrderReady);
        } else {
            const CResNetwork* own = resNetworks().network(object->sResNetIndex);
            const _PARTY* party = partyRecord(local);
            // An object passes when it has no network, when it hangs on the main network of the
            // local party, or when its network belongs to that party.
            const bool network = !own || (party && own->sNr == party->sMainNetwork) || own->sParty == local;
            ready = ready && !object->bDestroyed && !object->bDeleted &&
                    !(object->lObjAttribs3 & ((1u << 25) | kAttr3Inactive)) && network && object->sState != 1 &&
                    object->sState != 40 && object->sState != 41;
        }
        return 0;
    });
    const _PARTY* party = partyRecord(local);
    forEachObjectPtr(&objectWorld().markerUsed, [&](_OBJECT* item) {
        const int32_t kind = typeLong(item->sGroup, kColItemKind);
        const int16_t id = itemId(*item);
        // The marker list is not reserved for the menu; objects of other types in it keep their
        // state.
        if (item->sGroup != kMarkerMenuItemType && item->sGroup != kMarkerMenuType)
            return 0;
        // Release, special and silo items are skipped because refreshItem sets their state when
        // they are drawn.
        if (item->sGroup == kMarkerMenuItemType && itemKind(*item) != kMenuKindBuild)
            return 0;
        const bool free = countPartyFreeUnits(local, id) > 0;
        const bool affordable = _PRICE::isAtLeast(stock, getTypePrice(g_itemDb, id));
        if (kind == kItemKindCommand || item->sGroup == kMarkerMenuItemType) {
            // Price and supply must both be met, or a free unit must be there; in either case the
            // selection has to be ready.
            item->bSelectable = ready && ((affordable && hasSupplyFor(id, local)) || free);
        } else if (kind == kItemKindResearch || item->sGroup == kMarkerMenuType) {
            const int16_t state = party && size_t(id) < party->itemStates.size() ? party->itemStates[size_t(id)] : 0;
            // A building researches one item at a time.
            const bool idle = do_obj_getResearchItem(selected) == 0;
            // Research asks for no supply but for an untouched item and an idle building. A free
            // unit passes by these conditions, though drawUpgradeMenuItem still closes an item
            // that is queued, running or finished.
            item->bSelectable = ready && ((affordable && state == 0 && idle) || free);
        }
        return 0;
    });
}

void onMenuPlaceBuilding(_OBJECT* item)
{
    if (!item || !firstLocked())
        return;
    InterfaceState& itif = interfaceState();
    // Nothing is bought at this point: the click notes the type to be placed and sets the count of
    // ordered buildings back to 0.
    itif.pendingBuildingType = itemId(*item);
    itif.buildingsOrdered = 0;
}

void onMenuAddUnit(_OBJECT* item)
{
    _OBJECT* selected = firstLocked();
    // The item is marked as selected just when buyUnitForObject sent a request to the host; a
    // purchase carried out directly leaves the mark alone.
    if (item && selected && buyUnitForObject(itemId(*item), selected) != 0)
        item->bSelected = 1;
}

void onMenuUpgradeSlot(_OBJECT* item)
{
    _OBJECT* selected = firstLocked();
    if (!item || !selected)
        return;
    item->bSelected = 1;
    do_obj_upgradeSlot(itemId(*item), selected);
}

void onMenuBuyUpgrade(_OBJECT* item)
{
    _OBJECT* selected = firstLocked();
    if (!item || !selected)
        return;
    // Paid from the building's network and queued; a client asks the host.
    CGroupCmdUtils::buyUpgrade(itemId(*item), selected, true);
}

void onMenuSpecialAction(_OBJECT* item)
{
    // The action must go to the object that answered for it in refreshItem, hence the same
    // redirection of the first selected object.
    _OBJECT* target = redirected(firstLocked());
    if (!item || !target)
        return;
    // On the host path the action runs at once. Otherwise the request names the object by its host
    // number as well as its unique id, and the local object is not changed here.
    if (onHostPath())
        do_obj_request(target, nullptr, kReqRunAction, itemId(*item));
    else
        writeClientRequest(NetMsg<NETMSG_CLICKSPECIALACTION>{target->sHostObjNr, target->lUniqueId, itemId(*item)});
}

void onMenuSiloRocket(_OBJECT*)
{
    // Neither the clicked item nor the selection matters; the purchase is made for the local
    // party.
    do_silo_buyRocket(getLocalParty());
}

void onMenuReleaseSquad(_OBJECT* item)
{
    _OBJECT* selected = firstLocked();
    if (!item || !selected)
        return;
    // The same split as for special actions: the release is carried out directly on the host path
    // and requested from the host elsewhere.
    if (onHostPath())
        do_col_releaseGroup(selected, 0);
    else
        writeClientRequest(NetMsg<NETMSG_RELEASESQUAD>{selected->sHostObjNr, selected->lUniqueId, 0});
}

void onMenuReleaseAllUnits(_OBJECT* item)
{
    _OBJECT* selected = firstLocked();
    if (!item || !selected)
        return;
    if (onHostPath())
        do_col_moveByRequest(selected);
    else
        writeClientRequest(NetMsg<NETMSG_RELEASEALLUNITS>{selected->sHostObjNr, selected->lUniqueId});
}

void onMenuItemEnter(_OBJECT* item)
{
    if (!item)
        return;
    g_soundCalls.play(kMenuEnterSound);
    // The glow is set even on an item that cannot be used, but itemColour shows it once the item
    // is neither greyed nor dimmed.
    item->lDisplayFlags |= kMenuItemGlow;
    writeRecordView<int16_t>(*item, kMenuItemHover, 1);
}

void onMenuItemLeave(_OBJECT* item)
{
    if (!item)
        return;
    item->lDisplayFlags &= ~kMenuItemGlow;
    writeRecordView<int16_t>(*item, kMenuItemHover, 0);
}

bool clickMenuItem(_OBJECT* item)
{
    // An item that is not selectable swallows nothing: false is returned, without a sound, and the
    // caller can treat the click as not taken.
    if (!item || !item->hClick || !item->bSelectable)
        return false;
    g_soundCalls.play(kMenuClickSound);
    runHandler(item->hClick, item);
    // True means that the click was accepted; whether the action behind it succeeded is not
    // reported.
    return true;
}

void forgetMenuIcons()
{
    const auto forget = [](CResString& list) {
        // A list that has an owner is taken out of it before it is reset, so that the owner does
        // not keep a list that was already emptied.
        if (list.owner())
            list.owner()->remove(&list);
        list.reset();
    };
    for (CResString& set : iconSets())
        forget(set);
    forget(prefFrameList());
    forget(prefMarkList());
    forget(researchMarkList());
}

}  // namespace zq
