// The game tick: object processing lists, their visibility upkeep, phase spreading and the sweep.
#include "app/frame/objecttick.h"

#include "app/startup/commandline.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/party/partyrecords.h"
#include "commands/session/localparty.h"
#include "sound/soundnet.h"
#include "zqgen_lib/time/gametime.h"
#include "app/frame/gametick.h"
#include "behaviour/drawing/screengeometry.h"
#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/session/sessions.h"
#include "movement/routeserver.h"
#include "objects/records/gpetable.h"
#include "objects/world/objectcreation.h"
#include "objects/processing/objectprocessing.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/world/objectworld.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/time/ticker.h"

namespace zq {

GameTickCounters g_tickCounters;
int32_t g_animTicks = 0;

namespace {

constexpr int32_t kClassPathMover = 3;
constexpr int32_t kClassAlwaysProcessed = 2;
constexpr int32_t kColLinkedProcessing = 108;
constexpr uint32_t kBusyFlagBits = 0x04 | 0x08 | 0x10;
constexpr int32_t kComponentBusy = 2;

ViewProcessQueries g_queries;
_ticker g_phaseTimer;

int32_t ask(int32_t (*query)(const _OBJECT*), const _OBJECT* object)
{
    return query ? query(object) : 0;
}

bool hasPath(const _OBJECT& object)
{
    return object.sPathIndex > 0;
}

bool clientKeepsProcessing(const _OBJECT* object)
{
    return do_obj_isOnScreen(object, kOnScreenMargin) ||
           ask(g_queries.firstComponentState, object) == kComponentBusy || hasPath(*object);
}

// What the world holds alone decides: a player's host, a game without a session and a dedicated
// server (which sees nothing) keep the same objects every tick, so the same inputs give the same
// world on each. What a player sees is drawn from the state, whichever list the object is on.
bool hostKeepsProcessing(const _OBJECT* object)
{
    // Effects and the other light records run every tick on every machine, so that what a player
    // sees of them moves and animates smoothly without the view deciding anything.
    if (isLightType(object->sGroup))
        return true;
    if (ask(g_queries.firstComponentState, object) == kComponentBusy)
        return true;
    const bool linked = hasLinkedObject(object) ? isLinkedObjectLive(object)
                                                : typeLong(object->sGroup, kColLinkedProcessing) != 0;
    if (linked || ask(g_queries.secondComponentState, object) != 0)
        return true;
    const int32_t objectClass = typeLong(object->sGroup, kColClass);
    if (objectClass == kClassPathMover && hasPath(*object))
        return true;
    if (ask(g_queries.pendingRoutes, object) != 0 || (object->lFlagWord & kBusyFlagBits))
        return true;
    if (gpeHas(loadGpeTable(*object), kGpeKeepProcessing))
        return true;
    return objectClass == kClassAlwaysProcessed;
}

void moveTo(CObjectWorld& world, _OBJECT* object, bool everyTick)
{
    _OBJECTPTRS* into = everyTick ? &world.cvpList : &world.ncvpList;
    _OBJECTPTRS* from = everyTick ? &world.ncvpList : &world.cvpList;
    if (!isInObjectPtrs(into, object))
        addToObjectPtrs(object, into);
    removeFromObjectPtrs(from, object);
}

void advancePhaseTimer()
{
    if (!g_phaseTimer.isRunning())
        g_phaseTimer.start(kPhaseSpreadMs, false);
    if (g_phaseTimer.advance(g_frameMs) > 0)
        SpreadProcessPhases();
}

// The 40-ms periods of the frame become pending command steps of every party-list object.
void addCommandSteps(CObjectWorld& world)
{
    if (g_animTicks <= 0)
        return;
    forEachObjectPtr(&world.partyList, [](_OBJECT* object) {
        object->sPendingCmdSteps = int16_t(object->sPendingCmdSteps + g_animTicks);
        return 0;
    });
}

}  // namespace

void SetViewProcessQueries(const ViewProcessQueries& queries)
{
    g_queries = queries;
}

ViewProcessQueries GameViewProcessQueries()
{
    ViewProcessQueries queries;
    queries.pendingRoutes = [](const _OBJECT* object) { return int32_t(routeServer().pendingCount(object->sObjNr)); };
    return queries;
}

void InstallGameViewProcessQueries()
{
    SetViewProcessQueries(GameViewProcessQueries());
}

void UpdateViewProcessLists()
{
    CObjectWorld& world = objectWorld();
    const bool allToNcvp = (g_devVars.drawFlags & kDrawFlagAllToNcvp) != 0;
    const bool clientRule = css_isClient() && !css_isHost();
    forEachObjectPtr(&world.mainUsed, [&](_OBJECT* object) {
        bool everyTick = false;
        if (!allToNcvp)
            everyTick = clientRule ? clientKeepsProcessing(object) : hostKeepsProcessing(object);
        moveTo(world, object, everyTick);
        return 0;
    });
}

void SpreadProcessPhases()
{
    CObjectWorld& world = objectWorld();
    const int32_t count = world.partyList.lObjectCnt;
    if (count <= 0)
        return;
    const double step = 1000.0 / double(count);
    double phase = 0.0;
    forEachObjectPtr(&world.partyList, [&](_OBJECT* object) {
        object->lSecondPhase = int32_t(phase);
        phase += step;
        return 0;
    });
}

// The parties' alerts for the tick; the music follows the local party into and out of battle.
static void updatePartiesAndMusic()
{
    bool battle = false;
    if (updateAllPartyAlerts(getGameTimeElapsed(), getLocalParty(), battle) && !g_dedicatedServer)
        crossFadeStreams(g_soundEngine, battle ? 2 : 1);
}

void GameTick()
{
    CObjectWorld& world = objectWorld();
    updateFogRing(world, &world.partyList);
    if (++g_tickCounters.visibility % kViewListsEvery == 1)
        UpdateViewProcessLists();
    advancePhaseTimer();
    addCommandSteps(world);
    ++g_tickCounters.ticks;

    processObjectList(world, &world.cvpList, 0, 1);
    processObjectList(world, &world.ncvpList, uint32_t(g_tickCounters.ticks % kNcvpModulus), kNcvpModulus);
    processObjectList(world, &world.pool2Used, 0, 1);
    processObjectList(world, &world.markerUsed, 0, 1);
    updatePartiesAndMusic();

    sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
    sweepDeletedObjects(world, &world.pool2Used, &world.pool2Free);
    sweepDeletedObjects(world, &world.markerUsed, &world.markerFree);

    // A dedicated server draws nothing: only the order of what is processed matters to it.
    if (!gameShell().isDedicatedServer())
        sortDrawListByDepth(&world.drawList);
    sortObjectPtrs(&world.pool2Used, depthSortKey);
}

void ResetGameTickState()
{
    g_tickCounters = GameTickCounters{};
    g_animTicks = 0;
    g_phaseTimer.reset();
}

std::vector<int32_t> GameTickStateValues()
{
    return {g_tickCounters.ticks, g_tickCounters.visibility, g_phaseTimer.period, g_phaseTimer.elapsed,
            g_phaseTimer.repeat ? 1 : 0};
}

void RestoreGameTickState(const std::vector<int32_t>& values, size_t& at)
{
    if (values.size() < at + 5)
        return;
    g_tickCounters.ticks = values[at];
    g_tickCounters.visibility = values[at + 1];
    g_phaseTimer.reset();
    g_phaseTimer.period = values[at + 2];
    g_phaseTimer.elapsed = values[at + 3];
    g_phaseTimer.repeat = values[at + 4] != 0;
    at += 5;
}

}  // namespace zq
