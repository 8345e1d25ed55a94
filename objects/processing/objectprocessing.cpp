// The object-list runner, the fog ring and the drawing pass of the object lists.
#include "objects/processing/objectprocessing.h"

#include "behaviour/drawing/objectdraw.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partynotify.h"
#include "commands/gameshell.h"
#include "commands/session/localparty.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "hud/objectinfobars.h"
#include "objects/messages/objectmessages.h"
#include "objects/processing/objectsight.h"
#include "objects/queries/objectpicking.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Runs the Process and Draw handlers of listed objects and reveals fog bit by bit. Processing
// takes each member through a visibility refresh, a time-slice test, its handler under lent game
// time, and refiling in the grids. Drawing publishes its pass in g_drawPass while handlers run and
// lays the info bars on top afterwards. The fog ring is independent of both and keeps its position
// in the world between calls.
constexpr int32_t kColHostVisibilityRefresh = 523;
constexpr int16_t kStateNotProcessed = 51;
constexpr uint32_t kAttr3Frozen = 1u << 25;
constexpr uint32_t kAttr3BarsForHostileOnly = 1u << 23;
constexpr uint32_t kAttr3Filed = kAttr3InPartyGrid | kAttr3InFurtherGrid | kAttr3InOpsIdGrid;
constexpr float kShowAllBrightness = 1.5f;
constexpr int32_t kNoDrawPass = -1;

int32_t g_drawPass = kNoDrawPass;

// hProcess is a number resolved through the handler table at each call, so a handler changed
// during play takes effect at the object's next turn.
void callProcess(_OBJECT* object)
{
    const HandlerEntry* entry = handlerTable().find(int32_t(object->hProcess));
    if (ProcessHandler* fn = handlerAs<ProcessHandler>(entry, HandlerKind::Process))
        fn(object);
}

void callDraw(_OBJECT* object)
{
    const HandlerEntry* entry = handlerTable().find(int32_t(object->hDraw));
    if (DrawHandler* fn = handlerAs<DrawHandler>(entry, HandlerKind::Draw))
        fn(object);
}


// The visibility refresh and the frozen test of steps 3 and 4; false skips the member.
bool refreshVisibility(CObjectWorld& world, _OBJECT* object, bool inWindow, bool hostPath)
{
    // These types skip both the party list test and the frozen test, and only the host path
    // refreshes them.
    if (typeHas(object->sGroup, kColHostVisibilityRefresh)) {
        if (inWindow && hostPath)
            do_party_forEachNotify(object);
        return true;
    }
    if (!isInObjectPtrs(&world.partyList, object))
        return true;
    // The refresh comes before the frozen test, so a frozen object still has its visibility
    // updated once a second although its handler does not run.
    if (inWindow)
        do_party_forEachNotify(object);
    return !(object->lObjAttribs3 & kAttr3Frozen);
}

void processMember(CObjectWorld& world, _OBJECT* object, uint32_t phase, uint32_t modulus, bool hostPath)
{
    if (!object->hProcess || object->bDeleted || object->sState == kStateNotProcessed)
        return;
    const int32_t now = getGameTime();
    // Computed from the tick's own times and used before the slice test. An object whose slice is
    // not due this tick therefore does not miss its refresh.
    const bool inWindow = isInSecondWindow(getGameTimeBefore(), now, object->lSecondPhase);
    if (!refreshVisibility(world, object, inWindow, hostPath))
        return;
    // With modulus 4, id 10 leaves 2 and runs in phase 2. The unsigned cast keeps the remainder
    // from being negative.
    if (uint32_t(object->lUniqueId) % modulus != phase)
        return;
    const int32_t last = object->lLastProcessTime;
    // An object last run at 1000 and now at 1160 gets 160 ms as its elapsed time, however many
    // ticks it sat out. The unsigned subtraction wraps where a signed one could overflow.
    const GameTimeLoan loan = lendGameTime(last, int32_t(uint32_t(now) - uint32_t(last)));
    callProcess(object);
    // Uses the time read before the loan, not the clock lent to the handler.
    object->lLastProcessTime = now;
    restoreGameTime(loan);
    refileObject(world, object);
}

// Step d of the info-bar pass: whether the object's bars are drawn.
bool showsBars(const _OBJECT* object, bool showAll, int16_t local)
{
    if (!do_obj_isOnScreen(object, kOnScreenMargin) || object->bDeleted || (object->lObjAttribs3 & kAttr3Inactive))
        return false;
    // With this flag, bars appear only between two hostile parties; party 0 on either side rules
    // them out, even for a selected object.
    if (object->lObjAttribs3 & kAttr3BarsForHostileOnly) {
        const bool free = object->sParty == 0 || local == 0 || !isPartyHostile(object->sParty, local);
        if (free)
            return false;
    }
    // The local party is checked before it is used as an index, since there may be none.
    const bool visible = local != kNoLocalParty && local < kPartyRecordCount && object->partyVisibility[local];
    // The key shows only selectable objects the local party sees. The bar flag and the selection
    // work without either condition.
    return (showAll && object->bSelectable && visible) || object->bBarFlag || object->bSelected;
}

int32_t drawInfoBars(CObjectWorld& world)
{
    const IGameShell& shell = gameShell();
    const GameView view = shell.view();
    _OBJECT* hovered = nullptr;
    if (!shell.isMouseDragging())
        hovered = pickObjectAt(view.left + shell.mouseScreenX(), view.top + shell.mouseScreenY(), 1);
    // The key or a hovered object makes the pass walk all used objects at full opacity; otherwise
    // it walks the lock list with a fade. The hovered object only picks the list here and
    // showsBars still decides for each member.
    _OBJECTPTRS* walked = &world.mainUsed;
    float opacity = 1.0f;
    float brightness = 1.0f;
    const bool showAll = shell.isKeyBindingPressed(kBindingShowAllBars);
    if (showAll) {
        brightness = kShowAllBrightness;
    } else if (!hovered) {
        walked = &world.lockList;
        // Opacity falls linearly from the last selection: 0.75 after 500 ms, 0 from 2000 ms on.
        // The difference is taken in 64 bits so it cannot overflow.
        const int64_t since = int64_t(getGameTime()) - getLastSelectionTime();
        opacity = since >= 0 && since < kSelectionFadeMs ? 1.0f - float(since) / float(kSelectionFadeMs) : 0.0f;
    }
    const int16_t local = getLocalParty();
    return forEachObjectPtr(walked, [&](_OBJECT* object) {
        if (!showsBars(object, showAll, local))
            return 0;
        drawObjectInfoBars(object, opacity, brightness);
        return 1;
    });
}

}  // namespace

void refileObject(CObjectWorld& world, _OBJECT* object)
{
    const uint32_t attribs = object->lObjAttribs3;
    // An object in none of the three grids, or an inactive one, keeps its place.
    if (!(attribs & kAttr3Filed) || (attribs & kAttr3Inactive))
        return;
    if (attribs & kAttr3InPartyGrid) {
        if (CPartyObjectSectors* grid = world.partySectors(object->sParty))
            sectorsUpdateObject(object, *grid);
    }
    if (attribs & kAttr3InOpsIdGrid)
        opsIdSectorsUpdateObject(world.osectors, object);
    if (attribs & kAttr3InFurtherGrid)
        sectorsUpdateObject(object, world.ssectors);
}

bool isInSecondWindow(int32_t previousTime, int32_t currentTime, int32_t phase)
{
    if (previousTime == currentTime)
        return false;
    // The window includes the previous time and excludes the current one, so a phase on the border
    // of two ticks counts once. From 1950 to 2030 it wraps: p = 950 and c = 30, so phases 980 and
    // 10 are inside and 30 is not. A step of exactly one second also takes the last return and
    // matches every phase.
    const int32_t p = previousTime % 1000;
    const int32_t c = currentTime % 1000;
    const int32_t t = phase % 1000;
    if (c > p)
        return p <= t && t < c;
    return t < c || t >= p;
}

void runObjectProcessOnce(_OBJECT* object)
{
    // Bypasses the time slice, the lent time and the refiling, so the handler sees the clock as it
    // stands.
    if (object && object->hProcess)
        callProcess(object);
}

void processObjectList(CObjectWorld& world, _OBJECTPTRS* list, uint32_t phase, uint32_t modulus)
{
    // A modulus of 0 would divide by zero in processMember.
    if (!list || modulus == 0)
        return;
    world.inProcessing = true;
    const bool hostPath = objectsOnHostPath();
    for (uint32_t index = list->head; index;) {
        processMember(world, objectPtrItem(index).object, phase, modulus, hostPath);
        index = objectPtrItem(index).next;  // read after the handler returns
    }
    world.inProcessing = false;
}

int32_t updateFogRing(CObjectWorld& world, _OBJECTPTRS* list)
{
    const int32_t elapsed = std::clamp(getGameTimeElapsed(), 0, kFogRingElapsedCap);
    // Rounded up, so 1 ms takes 33 steps. The small subtraction keeps rounding error from adding a
    // step to whole results: 250 ms must give 8192, one full round.
    const auto steps = int32_t(std::ceil(double(elapsed) * kFogRingStepsPerMs - 1e-9));
    CFOWMap* maps[kPartyRecordCount];
    for (int32_t party = 0; party < kPartyRecordCount; ++party)
        maps[party] = partyFowMap(party);
    for (int32_t step = 0; step < steps; ++step) {
        // The ring continues behind the last slot visited. Slots that are destroyed or not on the
        // list use up a step too, which keeps the round time independent of the number of objects.
        world.fogRingPos = int16_t((world.fogRingPos + 1) % kMainPoolSize);
        _OBJECT* object = world.mainObject(world.fogRingPos);
        if (object->bDestroyed || !isInObjectPtrs(list, object))
            continue;
        for (int32_t party = 0; party < kPartyRecordCount; ++party) {
            if (maps[party])
                revealObjectSight(party, object);
        }
    }
    return steps;
}

int32_t currentDrawPass()
{
    return g_drawPass;
}

int32_t drawObjectList(CObjectWorld& world, _OBJECTPTRS* list, bool mask)
{
    CGfxEngineBrimel& gfx = objectDrawEngine();
    if (mask)
        gfx.setMaskBufferEnabled(true);
    g_drawPass = mask ? 1 : 0;
    forEachObjectPtr(list, [](_OBJECT* object) {
        if (object->hDraw && !object->bDeleted && !(object->lObjAttribs3 & kAttr3Inactive))
            callDraw(object);
        return 0;
    });
    // Reset before the info bars, so currentDrawPass answers -1 while they are drawn.
    g_drawPass = kNoDrawPass;
    if (mask)
        gfx.setMaskBufferEnabled(false);
    if (gameShell().isDedicatedServer() || list != &world.drawList)
        return 0;
    // The bars lie over everything: no tall tile drawn again over registered rectangles covers them.
    const bool registering = gfx.testAttr(GFXF_REGISTERRECTS);
    if (registering)
        gfx.clearAttr(GFXF_REGISTERRECTS);
    const int32_t drawn = drawInfoBars(world);
    if (registering)
        gfx.setAttr(GFXF_REGISTERRECTS);
    return drawn;
}

}  // namespace zq
