// The route server's queue, its run and the steps that turn a request into a path.
#include "movement/routeserver.h"

#include "behaviour/handlers/objectrequests.h"
#include "behaviour/squads/squads.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "movement/pathextraction.h"
#include "movement/pathpoints.h"
#include "movement/polyline.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"
#include "objects/processing/objectentry.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/objext.h"
#include "objects/records/routesize.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/line.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/geometry/spline2d.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace zq {

namespace {

constexpr int16_t kColGridStep = 0;
constexpr int16_t kColTurning = 15;
constexpr int16_t kColHoverAccept = 245;
constexpr int16_t kColSpline = 372;
constexpr int16_t kColIgnoresTerrainClass = 430;
constexpr uint32_t kAttrib2RecentPaths = 0x40;
constexpr uint32_t kAttrib2FlagFilter = 0x10000;
constexpr uint32_t kAttrib2Hover = 0x800000;
constexpr uint32_t kAttrib3NoGoal = 0x80;
constexpr uint32_t kAttrib3Planning = 0x2000;
// Two bits, tested together: either one keeps sendPath from writing its messages.
constexpr uint32_t kAttrib4NoPathMessages = (1u << 22) | (1u << 23);
constexpr uint32_t kExtPathPending = 1u << 28;
constexpr uint32_t kCellNoGoal = 0x2000000;
constexpr uint32_t kCellGoalAlways = 0x4000000;
constexpr int32_t kSmoothSteps = 20;
constexpr int32_t kCells = CPathSectors::kCellsPerSector;
// The share of a frame's budget that a start from cold caches costs.
constexpr int32_t kColdFrameShare = 2;
// Crossing a narrow doorway costs a cell of band on it and three on each side.
constexpr int32_t kNarrowToll = 7;

struct StepName {
    uint16_t kind;
    const char* name;
};

constexpr StepName kStepNames[] = {
    {RA_CMD_BREAK, "RA_CMD_BREAK"},
    {RA_CMD_IP_CLEAR, "RA_CMD_IP_CLEAR"},
    {RA_CMD_IP_SETORIGIN, "RA_CMD_IP_SETORIGIN"},
    {RA_CMD_IP_SETDESTINATION, "RA_CMD_IP_SETDESTINATION"},
    {RA_CMD_IP_PREPAREMAPS, "RA_CMD_IP_PREPAREMAPS"},
    {RA_CMD_IP_FILLMAP, "RA_CMD_IP_FILLMAP"},
    {RA_CMD_IP_GETDESTINATION, "RA_CMD_IP_GETDESTINATION"},
    {RA_CMD_IP_FINDPATH, "RA_CMD_IP_FINDPATH"},
    {RA_CMD_IP_STRAIGHTENPATH, "RA_CMD_IP_STRAIGHTENPATH"},
    {RA_CMD_IP_SMOOTHPATH, "RA_CMD_IP_SMOOTHPATH"},
    {RA_CMD_IP_COPYPATH, "RA_CMD_IP_COPYPATH"},
    {RA_CMD_IP_COPYPATHTORECENT, "RA_CMD_IP_COPYPATHTORECENT"},
    {RA_CMD_WAITFORSPEED0, "RA_CMD_WAITFORSPEED0"},
    {RA_CMD_SETFORMATIONWIDTH, "RA_CMD_SETFORMATIONWIDTH"},
    {RA_CMD_CLEARNAVPOINTS, "RA_CMD_CLEARNAVPOINTS"},
    {RA_CMD_IP_SETORIGIN_OBJPOS, "RA_CMD_IP_SETORIGIN_OBJPOS"},
    {RA_CMD_SETERRORHANDLING, "RA_CMD_SETERRORHANDLING"},
    {RA_CMD_STEPBEGIN, "RA_CMD_STEPBEGIN"},
    {RA_CMD_IP_SETSECONDARYDEST, "RA_CMD_IP_SETSECONDARYDEST"},
    {RA_CMD_IP_DELETELASTNPS, "RA_CMD_IP_DELETELASTNPS"},
    {RA_CMD_IP_APPENDNP, "RA_CMD_IP_APPENDNP"},
    {RA_CMD_IP_KEEPPATHASOBSTACLE, "RA_CMD_IP_KEEPPATHASOBSTACLE"},
    {RA_CMD_IP_SETDESTINATION_OFFSET, "RA_CMD_IP_SETDESTINATION_OFFSET"},
};

bool sameOwner(const _REFOBJ& a, const _REFOBJ& b)
{
    // The slot number alone is not enough: the unique id must agree too, so that another object in
    // the same slot does not pass for the owner.
    return a.sObjNr == b.sObjNr && a.lUniqueId == b.lUniqueId;
}

_REFOBJ refOf(const _OBJECT* object)
{
    // A null object gives the default reference. queueStep3 relies on this when a request names
    // fewer than two doors.
    _REFOBJ ref;
    if (object) {
        ref.sObjNr = object->sObjNr;
        ref.lUniqueId = object->lUniqueId;
    }
    return ref;
}

int32_t clampCell(int32_t v, int32_t hi)
{
    // std::clamp needs its lower bound not above its upper one, so on a very small map the upper
    // bound is raised to the border.
    return std::clamp(v, kRouteBorder, std::max(kRouteBorder, hi));
}

// The message layer the host writes path messages to; null on clients and without a session.
CNetMsgLayer* hostLayer()
{
    IObjectMessages* messages = objectMessages();
    if (!messages || !objectsOnHostPath())
        return nullptr;
    return messages->messageLayer();
}

// A path coordinate as the path messages carry it: truncated to a 16-bit word.
int16_t wirePoint(float v)
{
    // Clamped before the narrowing, so a coordinate of 40000 goes out as 32767 and does not wrap
    // to a negative number.
    return int16_t(std::clamp<int32_t>(truncateToLong(v), INT16_MIN, INT16_MAX));
}

// The remaining path length as the path messages carry it.
int16_t pathLengthWord(const _OBJECT& object)
{
    return int16_t(std::clamp<int32_t>(truncateToLong(do_obj_getPathRemain(object)), INT16_MIN, INT16_MAX));
}

// Flags windows of four consecutive segments whose summed length stays within the type's
// tight (value 3) or medium (value 2) turning distance.
void flagTightSegments(std::vector<_PATHSEGMENT>& segments, int32_t n, int32_t type)
{
    const float tight = typeFloat(type, kColTurning, 3);
    const float medium = typeFloat(type, kColTurning, 2);
    // n is the number of points, so the last real segment is n - 2 and a path needs five points
    // for its first window. With limits of 40 and 80, lengths 10, 15, 20 and 15 sum to 60 and flag
    // all four with 2. Windows overlap and flags are or-ed, so one segment can end up with both
    // bits.
    for (int32_t i = 4; i < n; ++i) {
        float sum = 0.0f;
        for (int32_t k = i - 4; k < i; ++k)
            sum += segments[size_t(k)].length;
        const uint16_t flag = sum <= tight ? 1 : sum <= medium ? 2 : 0;
        for (int32_t k = i - 4; k < i && flag; ++k)
            segments[size_t(k)].flags |= flag;
    }
}

}  // namespace

const char* routeStepName(uint16_t kind)
{
    for (const StepName& s : kStepNames) {
        if (s.kind == kind)
            return s.name;
    }
    // A kind without an entry has no name, so callers must be ready for null.
    return nullptr;
}

CRouteServer::CRouteServer()
{
    // The same fill as in clear, so a new server and a cleared one start with the same ring.
    std::memset(static_cast<void*>(m_recent.data()), 0xFF, sizeof(m_recent));
}

void CRouteServer::setLevel(CPathWorld* world, CMemRectBuffer* attributes)
{
    // Both are kept as plain pointers and must stay alive until the next setLevel. A null world is
    // allowed; planning, filling and goal steps then fail. The queue is not touched here, that is
    // the task of clear.
    m_world = world;
    m_attributes = attributes;
    // Points into the old world's path sectors, so it must not outlive them; planBetween sets it
    // anew for each plan.
    m_sectors = nullptr;
    m_corridor.clear();
    m_goalSearch.reset();
    m_seedPending = false;
    m_costSectors.reset();
    m_costSectors.forgetTerrain();
    m_portalEstimate.reset();
    m_portalEstimate.forgetSectors();
    if (world)
        world->search.reset();
    // The searches' marks and lists for the level's size now, not in the first frame that plans.
    if (world && world->isReady()) {
        m_goalSearch.prepare(world->routeMap.getWidth(), world->routeMap.getHeight());
        m_portalEstimate.prepare(world->smallUnits, world->routeMap.getWidth());
        m_portalEstimate.prepare(world->largeUnits, world->routeMap.getWidth());
    }
}

// ---- queue ------------------------------------------------------------------------------------

void CRouteServer::queueStep(const _OBJECT& owner, int32_t time, uint16_t command)
{
    queueStep2(owner, time, command, 0, 0);
}

void CRouteServer::queueStep2(const _OBJECT& owner, int32_t time, uint16_t command, int32_t first, int32_t second)
{
    _ROUTESTEP step;
    step.owner = refOf(&owner);
    step.time = time;
    step.command = command;
    step.p[0] = first;
    step.p[1] = second;
    insertStep(step);
}

void CRouteServer::queueStep4(const _OBJECT& owner, int32_t time, uint16_t command, int16_t a, int16_t b,
                              int16_t c, int16_t d)
{
    _ROUTESTEP step;
    step.owner = refOf(&owner);
    step.time = time;
    step.command = command;
    step.setShorts(a, b, c, d);
    insertStep(step);
}

void CRouteServer::queueStep3(const _OBJECT& owner, const _OBJECT* doorA, const _OBJECT* doorB, int32_t time,
                              uint16_t command)
{
    _ROUTESTEP step;
    step.owner = refOf(&owner);
    step.refA = refOf(doorA);
    step.refB = refOf(doorB);
    step.time = time;
    step.command = command;
    insertStep(step);
}

// The one way new steps enter the queue, which keeps it sorted by time. Steps with equal times
// keep the order in which they were queued: a new step of time 0 goes behind two others of time 0
// and in front of one of time 50. The scan stops at m_head, so the served steps before it stay
// untouched.
void CRouteServer::insertStep(const _ROUTESTEP& step)
{
    // Behind the last step whose time is not above the new one's (due-now is the lowest time).
    size_t at = m_steps.size();
    while (at > m_head && m_steps[at - 1].time > step.time)
        --at;
    m_steps.insert(m_steps.begin() + std::ptrdiff_t(at), step);
    const int32_t nr = step.owner.sObjNr;
    // Counted by slot, not by unique id. Each step that leaves the queue must pass through
    // countDown, or the count stays too high for that slot; only clear sets all counts to 0 at
    // once.
    if (nr >= 0 && nr < kObjectSlots)
        ++m_pending[size_t(nr)];
}

std::vector<_ROUTESTEP> CRouteServer::queue() const
{
    return {m_steps.begin() + std::ptrdiff_t(m_head), m_steps.end()};
}

void CRouteServer::countDown(const _ROUTESTEP& step)
{
    const int32_t nr = step.owner.sObjNr;
    if (nr >= 0 && nr < kObjectSlots && m_pending[size_t(nr)] > 0)
        --m_pending[size_t(nr)];
}

void CRouteServer::removeHead()
{
    // A copy, because the queue may be emptied or compacted below.
    const _ROUTESTEP done = m_steps[m_head];
    countDown(done);
    if (!m_begun.empty() && !sameOwner(m_begun.back().owner, done.owner))
        m_begun.clear();
    // Served steps of the request in progress are remembered because their results live in members
    // such as the start, the target and the path buffer, which are not part of the saved state.
    // After a load these steps run again and rebuild them.
    m_begun.push_back(done);
    // Serving a step only moves the head, so no elements shift. The served front is erased once it
    // is longer than 256 steps and more than half of the vector: at head 300 a queue of 500 is
    // compacted, one of 700 waits.
    ++m_head;
    // The owner's request ends where the next step is another owner's (or none is left).
    if (m_head == m_steps.size() || !sameOwner(m_steps[m_head].owner, done.owner))
        m_begun.clear();
    if (m_head == m_steps.size()) {
        m_steps.clear();
        m_head = 0;
    } else if (m_head > 256 && m_head * 2 > m_steps.size()) {
        compactQueue();
    }
}

// Needed before a pass over the whole vector, such as the erasures in cancelRouteRequests and
// dropDeadSteps: served steps still in front would be counted down a second time. References and
// indices into the queue are invalid afterwards.
void CRouteServer::compactQueue()
{
    m_steps.erase(m_steps.begin(), m_steps.begin() + std::ptrdiff_t(m_head));
    m_head = 0;
}

RouteServerState CRouteServer::savedState() const
{
    RouteServerState state;
    state.steps = m_begun;
    // The steps already served come first, so a restored server replays the current request from
    // its beginning.
    state.steps.insert(state.steps.end(), m_steps.begin() + std::ptrdiff_t(m_head), m_steps.end());
    state.reserved.assign(m_reserved.begin(), m_reserved.end());
    state.recent.assign(m_recent.begin(), m_recent.end());
    state.recentIndex = m_recentIndex;
    state.expiryElapsed = m_expiryElapsed;
    state.cold = m_cold;
    return state;
}

void CRouteServer::restoreState(const RouteServerState& state)
{
    // Empties the pending counts as well, which are then rebuilt from the restored steps.
    clear();
    for (const _ROUTESTEP& step : state.steps) {
        // Pushed in the saved order and not through insertStep, since the replayed steps must stay
        // ahead of the rest whatever their times.
        m_steps.push_back(step);
        const int32_t nr = step.owner.sObjNr;
        if (nr >= 0 && nr < kObjectSlots)
            ++m_pending[size_t(nr)];
    }
    m_reserved.assign(state.reserved.begin(), state.reserved.end());
    // A ring of another size is not taken over; the cleared one stays.
    if (state.recent.size() == m_recent.size())
        std::copy(state.recent.begin(), state.recent.end(), m_recent.begin());
    // The index must lie within the ring, as copying a path starts there.
    m_recentIndex = int16_t(std::clamp<int32_t>(state.recentIndex, 0, kRecentPoints - 1));
    m_expiryElapsed = state.expiryElapsed;
    m_cold = state.cold;
}

void CRouteServer::clear()
{
    m_steps.clear();
    m_begun.clear();
    m_head = 0;
    // Goes together with emptying the queue, since the counts mirror its steps.
    m_pending.fill(0);
    m_reserved.clear();
    m_pathCount = 0;
    m_goalSearch.reset();
    m_seedPending = false;
    // What the last level's requests left: a new level starts from nothing.
    std::memset(static_cast<void*>(m_recent.data()), 0xFF, sizeof(m_recent));
    m_recentIndex = 0;
    m_expiryElapsed = 0;
    m_cold = true;
}

void CRouteServer::cancelRouteRequests(const _OBJECT& object)
{
    const _REFOBJ ref = refOf(&object);
    if (!m_begun.empty() && sameOwner(m_begun.back().owner, ref))
        m_begun.clear();
    compactQueue();
    std::erase_if(m_steps, [&](const _ROUTESTEP& s) {
        // Steps already due now stay, so a request whose turn has come runs on; only the object's
        // waiting steps are taken out.
        if (!sameOwner(s.owner, ref) || s.dueNow())
            return false;
        countDown(s);
        return true;
    });
}

int16_t CRouteServer::pendingCount(int32_t objNr) const
{
    return objNr >= 0 && objNr < kObjectSlots ? m_pending[size_t(objNr)] : 0;
}

std::string CRouteServer::statusLine() const
{
    // Counts slots with at least one step, not steps: five steps of one object and two of another
    // give 7 steps and 2 objects waiting.
    const auto waiting = std::count_if(m_pending.begin(), m_pending.end(), [](int16_t n) { return n > 0; });
    char line[128];
    std::snprintf(line, sizeof(line), "route server: %d steps, %d objects waiting, %d reserved points",
                  queueLength(), int(waiting), int(m_reserved.size()));
    return line;
}

// ---- run --------------------------------------------------------------------------------------

int64_t CRouteServer::runBudget(int32_t elapsed, bool flush) const
{
    if (flush)
        return int64_t(kFlushBudget) * kRouteWorkScale;
    // Multiplied in 64 bits and capped before scaling, so a very long frame cannot overflow. A
    // frame of 33 ms at 100 cells per ms gives 3300 cells, returned in units of 1/kRouteWorkScale.
    return std::min<int64_t>(int64_t(elapsed) * m_budgetPerMs, INT32_MAX) * kRouteWorkScale;
}

// Serves the queue from its head until the budget is spent, a step asks to stop or no step is due.
// A normal run ages the queue first; a flush does not, and serves only steps that are already due
// now. Negative times other than kFlush do nothing.
void CRouteServer::run(int32_t elapsed)
{
    if (elapsed == 0)
        return;
    const bool flush = elapsed == kFlush;
    // Steps call into objects, doors and messages. A nested run would change the queue under the
    // head reference held in the loop below, so it is refused.
    if (m_running) {
        dbgLog("route server: a run was requested during a run (elapsed %d); refused\n", int(elapsed));
        return;
    }
    if (!flush && elapsed < 0)
        return;
    m_running = true;
    // A run that ends with the queue empty leaves the next one to start cold.
    struct Guard {
        CRouteServer& server;
        ~Guard()
        {
            // Done by a destructor because the loop below returns from many places, and a flag
            // left set would refuse every later run.
            server.m_running = false;
            server.m_cold = server.isEmpty();
        }
    } guard{*this};

    const auto now = [] { return std::chrono::steady_clock::now(); };
    // The clock is read only while a log is attached.
    auto stepStart = m_stepLog ? now() : std::chrono::steady_clock::time_point{};
    const int32_t runIndex = m_runCount++;
    const auto logStep = [&](uint16_t command) {
        if (!m_stepLog)
            return;
        const auto end = now();
        m_stepLog->push_back({command, runIndex,
                              std::chrono::duration_cast<std::chrono::nanoseconds>(end - stepStart).count(),
                              m_stepCounts});
        stepStart = end;
    };
    m_stepCounts = {};
    m_stepCounts[kWorkQueuedStep] = int32_t(m_steps.size() - m_head);
    if (!flush)
        ageAll(elapsed);
    dropDeadSteps();
    // The budget and the work in 1/kRouteWorkScale of a searched cell.
    int64_t budget = runBudget(elapsed, flush);
    int64_t runWork = 0;
    struct WorkOut {
        int32_t& cells;
        const int64_t& work;
        // Also written on every return. It is declared after runWork and so destroyed before it,
        // which keeps the reference valid; a part of a cell is dropped.
        ~WorkOut() { cells = int32_t(std::min<int64_t>(work / kRouteWorkScale, INT32_MAX)); }
    } workOut{m_runWork, runWork};
    // The frame's look over the whole queue is work of its own (never more than half the frame's
    // budget, so that a long queue still moves).
    if (!flush) {
        // With a budget of 1000 and a look charged at 900, 500 is taken and 500 stays. A cold
        // start then halves that to 250.
        runWork = std::min(chargeOf(m_stepCounts, defaultRouteWorkCharges()), budget / 2);
        budget -= runWork;
    }
    // The first frame after an idle one finds the route data out of the caches: its work costs
    // more (a fifth more per charged cell on the burst benchmark, whose level was built just
    // before; more after a game's frames in between).
    if (!flush && m_cold)
        budget -= budget / kColdFrameShare;
    logStep(RouteStepSample::kRouteRunLook);
    while (!isEmpty()) {
        m_stepCounts = {};
        m_stepCounts[kWorkStep] = 1;
        // This reference holds only until the queue changes: removeHead and abortSteps may move or
        // erase the element, and it is not used after them.
        _ROUTESTEP& head = m_steps[m_head];
        if (flush && !head.dueNow())
            return;
        if (!head.dueNow()) {
            // The queue is sorted by time, so when the head is still waiting there is nothing to
            // serve behind it.
            if (head.time > 0)
                return;
            const int32_t time = head.time;
            // The owner's slot counts every queued step of that slot: the look ends at its last.
            const int32_t nr = head.owner.sObjNr;
            int32_t left = nr >= 0 && nr < kObjectSlots && m_pending[size_t(nr)] > 0 ? m_pending[size_t(nr)] : INT32_MAX;
            for (size_t i = m_head; i < m_steps.size() && left > 0; ++i) {
                if (m_steps[i].owner.sObjNr != nr)
                    continue;
                --left;
                // All steps of the owner that share the head's time become due together. The
                // request then counts as begun: cancelRouteRequests spares it, ageing passes it by
                // and a flush may finish it.
                if (sameOwner(m_steps[i].owner, head.owner) && m_steps[i].time == time)
                    m_steps[i].time = kRouteDueNow;
            }
        }
        // Looked up for each step, since an earlier step of this run may have led to the owner's
        // removal.
        _OBJECT* owner = getRefObjectValid(head.owner);
        if (!owner) {
            removeHead();
            continue;
        }
        const uint16_t kind = head.kind();
        // Only these two kinds wait for budget; the others are served even when it is used up. The
        // head stays where it is and the next run tries it again.
        if ((kind == RA_CMD_IP_FILLMAP || kind == RA_CMD_IP_PREPAREMAPS) && budget <= 0)
            return;  // the frame's budget is spent
        // Work done once and kept (a sector's terrain, a start's flood) is charged where it is done.
        const int64_t terrainBefore = m_costSectors.terrainSectorsWorkedOut();
        const int64_t floodBefore = m_nodeFlood.nodesFlooded();
        // The step is offered what is left of the frame, while in a flush each step is offered the
        // full flush budget.
        const Outcome outcome = runStep(head, *owner, flush, flush ? runBudget(elapsed, true) : budget);
        // Replaces the value that fillMap keeps for its own accounting and does not add to it, so
        // sectors are not charged twice. A counter that went down charges nothing.
        m_stepCounts[kWorkTerrainSector] = int32_t(std::max<int64_t>(m_costSectors.terrainSectorsWorkedOut() - terrainBefore, 0));
        m_stepCounts[kWorkFloodNode] = int32_t(m_nodeFlood.nodesFlooded() - floodBefore);
        const int64_t work = chargeOf(m_stepCounts, defaultRouteWorkCharges());
        budget -= work;
        runWork += work;
        logStep(kind);
        // The step stays at the head and goes on in the next run; fillMap then finds its seeding
        // done and resumes the search.
        if (outcome == Outcome::Unfinished)
            return;
        // abortSteps takes out the failed step itself, so removeHead must not follow.
        if (outcome == Outcome::Failed) {
            abortSteps();
            continue;
        }
        // Removed before the stop is considered, so a step that ends the run is not served again
        // in the next one.
        removeHead();
        // A break ends its request's turn; the frame serves the queue on while its budget lasts.
        if (outcome == Outcome::DoneStop && !flush && (kind != RA_CMD_BREAK || budget <= 0))
            return;
    }
}

void CRouteServer::ageAll(int32_t elapsed)
{
    m_expiryElapsed += elapsed;
    // A loop, because one long frame can span several periods; the remainder carries over to the
    // next frame.
    while (m_expiryElapsed >= kExpiryPeriod) {
        m_expiryElapsed -= kExpiryPeriod;
        expireTimed();
    }
    for (_RESERVEDPOINT& p : m_reserved)
        p.life -= elapsed;
    m_reserved.remove_if([](const _RESERVEDPOINT& p) { return p.life <= 0; });
    for (size_t i = m_head; i < m_steps.size(); ++i) {
        _ROUTESTEP& s = m_steps[i];
        // Waiting steps stop one above kRouteDueNow, so ageing alone never makes a step due now;
        // only run does that, for a whole request. Since all lose the same amount, their order by
        // time holds. The 64-bit difference cannot underflow.
        if (!s.dueNow())
            s.time = int32_t(std::max<int64_t>(int64_t(s.time) - elapsed, int64_t(kRouteDueNow) + 1));
    }
}

void CRouteServer::dropDeadSteps()
{
    // A request's steps follow each other: each owner is looked up once per run of its steps, and
    // the queue is rewritten only when an owner is gone.
    bool dead = false;
    const _REFOBJ* checked = nullptr;
    for (size_t i = m_head; i < m_steps.size() && !dead; ++i) {
        // Comparing with the previous owner saves the lookup for the steps of one request. The
        // pointer into the queue is good because nothing is erased before the loop ends.
        if (checked && sameOwner(*checked, m_steps[i].owner))
            continue;
        checked = &m_steps[i].owner;
        dead = getRefObjectValid(*checked) == nullptr;
    }
    if (!dead)
        return;
    compactQueue();
    std::erase_if(m_steps, [&](const _ROUTESTEP& s) {
        if (getRefObjectValid(s.owner))
            return false;
        countDown(s);
        return true;
    });
}

void CRouteServer::expireTimed()
{
    COpsIds& ids = objectWorld().opsIds;
    // Drops the points whose sOpsId no longer belongs to a registered id, even if their life has
    // not run out.
    m_reserved.remove_if([&](const _RESERVEDPOINT& p) { return ids.find(p.sOpsId) == nullptr; });
}

// Drops the failed owner's steps up to and including the next RA_CMD_STEPBEGIN, so that the run
// goes on with the alternative behind it. With limit 1, a failed find path followed by smooth,
// step begin, clear and find path leaves clear and find path. Without another step begin, all of
// this owner's steps go, also those still waiting.
void CRouteServer::abortSteps()
{
    // What the failed alternative has served must not be replayed after a load.
    m_begun.clear();
    // Any failure count drops the rest of the alternative; a limit below 1 still ends it at the
    // next alternative.
    int32_t limit = std::max<int32_t>(m_failureLimit, 1);
    // A copy, since compacting moves the steps.
    const _REFOBJ owner = m_steps[m_head].owner;
    compactQueue();
    std::vector<_ROUTESTEP> kept;
    kept.reserve(m_steps.size());
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const _ROUTESTEP& s = m_steps[i];
        // Once enough alternatives have been passed, the rest of the owner's steps are kept. Other
        // owners' steps are kept in any case, and the order does not change.
        if (limit <= 0 || !sameOwner(s.owner, owner)) {
            kept.push_back(s);
            continue;
        }
        countDown(s);
        // Index 0 is the failed step itself; a step begin there opens the failing alternative and
        // does not count as the next one.
        if (i > 0 && s.kind() == RA_CMD_STEPBEGIN)
            --limit;
    }
    m_steps = std::move(kept);
}

// Runs one step and reports how the queue goes on: Done removes it, DoneStop removes it and may
// end the run, Unfinished keeps it and Failed drops the alternative. The steps hand their results
// on through members, so a request has to set origin and target before preparing maps, and then
// fill, find the goal and extract in that order.
CRouteServer::Outcome CRouteServer::runStep(_ROUTESTEP& step, _OBJECT& owner, bool flush, int64_t budget)
{
    switch (step.kind()) {
    case RA_CMD_BREAK:
        return Outcome::DoneStop;
    case RA_CMD_IP_CLEAR:
        m_pathCount = 0;
        return Outcome::Done;
    case RA_CMD_IP_SETORIGIN:
        m_startX = step.first();
        m_startY = step.second();
        return Outcome::Done;
    case RA_CMD_IP_SETDESTINATION:
        m_targetX = step.first();
        m_targetY = step.second();
        return Outcome::Done;
    case RA_CMD_IP_PREPAREMAPS:
        return planBetween(step, owner) ? Outcome::Done : Outcome::Failed;
    case RA_CMD_IP_FILLMAP:
        return fillMap(step, owner, budget);
    case RA_CMD_IP_GETDESTINATION: {
        // The goal spiral may work out cost sectors that the search did not touch; the difference
        // in the count charges them to this step.
        const int32_t prepared = m_costSectors.preparedCount();
        const bool found = findGoal(step, owner);
        m_stepCounts[kWorkGoal] = 1;
        m_stepCounts[kWorkCostSector] = m_costSectors.preparedCount() - prepared;
        return found ? Outcome::Done : Outcome::Failed;
    }
    case RA_CMD_IP_FINDPATH: {
        const bool found = extractPath(step);
        m_stepCounts[kWorkExtract] = 1;
        return found ? Outcome::Done : Outcome::Failed;
    }
    case RA_CMD_IP_STRAIGHTENPATH:
        m_stepCounts[kWorkStraighten] = 1;
        simplifyPath(step);
        return Outcome::Done;
    case RA_CMD_IP_SMOOTHPATH:
        m_stepCounts[kWorkSmooth] = 1;
        // Taken before smoothing, which can change the number of points.
        m_stepCounts[kWorkSmoothPoint] = m_pathCount;
        splineSmooth(owner);
        return Outcome::Done;
    case RA_CMD_IP_COPYPATH:
        m_stepCounts[kWorkSend] = 1;
        m_stepCounts[kWorkSendPoint] = m_pathCount;
        sendPath(step, owner);
        return Outcome::Done;
    case RA_CMD_IP_COPYPATHTORECENT:
        copyPathPointsToRing(m_path.data(), m_pathCount, m_recent.data(), kRecentPoints, m_recentIndex);
        // The next path goes in behind this one and wraps at the ring's end, overwriting the
        // oldest points.
        m_recentIndex = int16_t((m_recentIndex + m_pathCount) % kRecentPoints);
        return Outcome::Done;
    case RA_CMD_WAITFORSPEED0:
        // A flush does not wait for the owner to stand still.
        return !flush && owner.fSpeed > 0.0f ? Outcome::DoneStop : Outcome::Done;
    case RA_CMD_SETFORMATIONWIDTH:
        m_formationWidth = step.first();
        return Outcome::Done;
    case RA_CMD_CLEARNAVPOINTS:
        clearOwnerPath(owner);
        return Outcome::Done;
    case RA_CMD_IP_SETORIGIN_OBJPOS: {
        // The first path point while the owner has path arrays (however far it went along them).
        const _vector2D* points = owner.sPathCount != 0 ? pathPoints(owner) : nullptr;
        m_startX = truncateToLong(points ? points[0].x : objectMapX(owner));
        m_startY = truncateToLong(points ? points[0].y : objectMapY(owner));
        return Outcome::Done;
    }
    case RA_CMD_SETERRORHANDLING:
        m_failureCount = step.first();
        // Read by abortSteps when a later step fails.
        m_failureLimit = step.second();
        return Outcome::Done;
    case RA_CMD_IP_SETSECONDARYDEST:
        m_secondaryX = step.first();
        m_secondaryY = step.second();
        return Outcome::Done;
    case RA_CMD_IP_DELETELASTNPS:
        dropPathHead(step);
        return Outcome::Done;
    case RA_CMD_IP_APPENDNP:
        return prependOffsetPoint(step) ? Outcome::Done : Outcome::Failed;
    case RA_CMD_IP_KEEPPATHASOBSTACLE:
        resamplePath(step, owner);
        return Outcome::Done;
    case RA_CMD_IP_SETDESTINATION_OFFSET:
        // Relative to the current start, so the origin must be set first. After a path was
        // extracted the start is that path's far end: with the start at 1600, an offset of 160
        // gives 1760.
        m_targetX = m_startX + step.first();
        m_targetY = m_startY + step.second();
        return Outcome::Done;
    default:
        // Also covers RA_CMD_STEPBEGIN, which does nothing when served and only marks for
        // abortSteps where an alternative begins.
        return Outcome::Done;
    }
}

// ---- planning ---------------------------------------------------------------------------------

CPathSectors& CRouteServer::sectorsFor(const _OBJECT& owner)
{
    return sRouteSize(owner) > 1 ? m_world->largeUnits : m_world->smallUnits;
}

const _ROUTESTEP* CRouteServer::nextGoalStep(const _ROUTESTEP& step) const
{
    for (size_t i = m_head + 1; i < m_steps.size(); ++i) {
        const _ROUTESTEP& s = m_steps[i];
        if (!sameOwner(s.owner, step.owner))
            continue;
        // Only the owner's very next step counts. If it is another kind or not due yet, the fill
        // has no goal to head for.
        return s.kind() == RA_CMD_IP_GETDESTINATION && s.dueNow() ? &s : nullptr;
    }
    return nullptr;
}

// The first call after a plan seeds the search; later calls only resume it. The step reports
// Unfinished until the search is through, and so stays at the head over several frames.
CRouteServer::Outcome CRouteServer::fillMap(const _ROUTESTEP& step, _OBJECT& owner, int64_t budget)
{
    if (!m_world)
        return Outcome::Failed;
    CRouteMap& route = m_world->routeMap;
    const int32_t prepared = m_costSectors.preparedCount();
    const int64_t terrain = m_costSectors.terrainSectorsWorkedOut();
    if (m_seedPending) {
        // The search heads for the cell the goal step will take when the search reaches it: the
        // first cell of its spiral that passes every test but the distance. When that cell cannot
        // be reached the search settles every reachable cell and the goal step goes on as over a
        // full flood.
        m_seedPending = false;
        int32_t gx = -1;
        int32_t gy = -1;
        if (const _ROUTESTEP* goal = nextGoalStep(step)) {
            // The same choice of grid as in findGoal, so that both walk the same spiral and meet
            // at the same cell.
            const int32_t grid = goal->first() != 0 ? goal->first() : typeLong(owner.sGroup, kColGridStep);
            if (!spiralGoal(grid, owner, false, gx, gy))
                gx = gy = -1;
        }
        // The path sectors know doors as walls: a plan through doors goes by the straight line.
        const bool portals = gx >= 0 && m_sectors && !m_throughDoors &&
                             m_portalEstimate.build(*m_sectors, m_corridor, route.getWidth(), gx, gy,
                                                    m_costSectors.layers().band ? kNarrowToll : 0);
        m_goalSearch.guide(portals ? &m_portalEstimate : nullptr, &m_costSectors);
        m_stepCounts[kWorkSeed] = 1;
        m_stepCounts[kWorkPortalPoint] = portals ? m_portalEstimate.portalCount() : 0;
        m_goalSearch.seed(route, m_world->costMap, m_seedX, m_seedY, gx, gy);
    }
    // The search counts a settled or re-settled cell one and a cost sector its charge in whole
    // cells. It gets what the seeding left of the budget, and at least one cell so it moves on;
    // where its count ran ahead of the charges (re-settled cells cost less) it goes on with what
    // the charges leave.
    const RouteWorkCharges& charges = defaultRouteWorkCharges();
    // Rounded to the nearest whole cell: with a scale of 100, a charge of 250 counts as 3 cells.
    const int32_t sectorCells = (charges[kWorkCostSector] + kRouteWorkScale / 2) / kRouteWorkScale;
    CRouteGoalSearch::Result r = CRouteGoalSearch::Result::Unfinished;
    for (int64_t left = budget - chargeOf(m_stepCounts, charges);;) {
        const int32_t cells = int32_t(std::clamp<int64_t>(left / kRouteWorkScale, 1, INT32_MAX));
        r = m_goalSearch.search(route, m_world->costMap, cells, sectorCells);
        m_cellsSearched += m_goalSearch.lastExpanded();
        // Cells are summed over the passes while the sector counts are differences from the values
        // at entry. The charge below therefore covers the whole step so far and is always taken
        // from the full budget.
        m_stepCounts[kWorkSettle] += m_goalSearch.lastExpanded();
        m_stepCounts[kWorkResettle] += m_goalSearch.lastReopened();
        m_stepCounts[kWorkCostSector] = m_costSectors.preparedCount() - prepared;
        m_stepCounts[kWorkTerrainSector] = int32_t(m_costSectors.terrainSectorsWorkedOut() - terrain);
        left = budget - chargeOf(m_stepCounts, charges);
        if (r == CRouteGoalSearch::Result::Finished || left <= 0)
            break;
    }
    return r == CRouteGoalSearch::Result::Finished ? Outcome::Done : Outcome::Unfinished;
}

bool CRouteServer::sectorInCorridor(int32_t sx, int32_t sy) const
{
    // Sectors off the map count as outside, so a corridor that touches the map's edge gets an edge
    // there too.
    if (!m_corridorMap.isInside(sx, sy))
        return false;
    return static_cast<const uint8_t*>(m_corridorMap.getCells())[sy * m_corridorMap.getWidth() + sx] != 0;
}

// Adds the sector and its eight neighbours. The map serves as the record of what is already
// listed, so m_corridor holds no sector twice: blocks around (5,5) and then (6,5) add 9 entries
// and 3 more.
void CRouteServer::addCorridorBlock(int32_t sx, int32_t sy)
{
    for (int32_t y = sy - 1; y <= sy + 1; ++y) {
        for (int32_t x = sx - 1; x <= sx + 1; ++x) {
            if (!m_corridorMap.isInside(x, y) || sectorInCorridor(x, y))
                continue;
            static_cast<uint8_t*>(m_corridorMap.getCells())[y * m_corridorMap.getWidth() + x] = 1;
            m_corridor.push_back({int16_t(x), int16_t(y), 0});
        }
    }
}

// Picks the sectors that the plan may use. A direct request takes those along the straight line;
// any other takes those along the cheapest chain of path nodes. Returns false when start or target
// has no region or no node, or when no chain joins them.
bool CRouteServer::buildCorridor(const _ROUTESTEP& step, _OBJECT& owner, int32_t sx, int32_t sy, int32_t tx,
                                 int32_t ty)
{
    CPathSectors& sectors = *m_sectors;
    if (m_corridorMap.getWidth() != sectors.columns() || m_corridorMap.getHeight() != sectors.rows())
        m_corridorMap.create8(sectors.columns(), sectors.rows());
    m_corridorMap.resetClip();
    m_corridorMap.fillRect(-1, 0, 0, 0, 0);
    m_corridor.clear();
    (void)owner;

    if (step.options() & kRouteDirect) {
        const CLine line(float(sx / kCells), float(sy / kCells), float(tx / kCells), float(ty / kCells));
        line.traverse(
            [&](int32_t x, int32_t y) {
                addCorridorBlock(x, y);
                return true;
            },
            false);
        addCorridorBlock(sx / kCells, sy / kCells);
        addCorridorBlock(tx / kCells, ty / kCells);
    } else {
        const _regionref from = sectors.findNearestRegion(sx * kCells, sy * kCells);
        const _regionref to = sectors.findNearestRegion(tx * kCells, ty * kCells);
        if (!from.isSet() || !to.isSet())
            return false;
        // The nodes' flood over their flat copy: the same nodes in the same order as over the
        // nodes themselves.
        const _pathnodeindex& nodes = sectors.nodeIndex();
        const int32_t startNode = nodes.nodeOf(from);
        int32_t targetNode = nodes.nodeOf(to);
        if (startNode < 0 || targetNode < 0)
            return false;
        // The flood stops at the first node of the target's region that it reaches.
        if (startNode != targetNode)
            targetNode = m_nodeFlood.flood(nodes, startNode, to);
        if (targetNode < 0)
            return false;
        int32_t node = targetNode;
        // Walks back from the target by going to the linked node with the least distance each
        // time, until the start is reached. The guard ends the walk after as many steps as there
        // are nodes.
        for (size_t guard = 0; node >= 0 && guard <= size_t(nodes.size()); ++guard) {
            for (int32_t k = 0; k < _pathnode::kRefSlots; ++k) {
                const _regionref& ref = nodes.refs[size_t(node) * _pathnode::kRefSlots + size_t(k)];
                if (ref.isSet())
                    addCorridorBlock(ref.sx, ref.sy);
            }
            // The test for the start node comes first because the flood's distances are not set
            // when no flood was run.
            if (node == startNode || m_nodeFlood.distance(node) == 0)
                break;
            int32_t best = -1;
            // Links are tried from last to first and only a smaller distance replaces the choice,
            // so of equal ones the last in the list wins. This decides which of two equally long
            // routes is taken. With no reached link, best stays -1 and the walk ends.
            for (int32_t l = nodes.linkFirst[size_t(node) + 1] - 1; l >= nodes.linkFirst[size_t(node)]; --l) {
                const int32_t linked = nodes.links[size_t(l)];
                if (m_nodeFlood.reached(linked) && (best < 0 || m_nodeFlood.distance(linked) < m_nodeFlood.distance(best)))
                    best = linked;
            }
            node = best;
        }
        // The cells' own sectors are added as well, since the nearest region may lie in another
        // sector.
        addCorridorBlock(sx / kCells, sy / kCells);
        addCorridorBlock(tx / kCells, ty / kCells);
    }
    for (_corridorentry& e : m_corridor) {
        // Worked out once all blocks are in, as a later block can fill in the neighbour of an
        // earlier sector.
        e.edges = uint8_t((sectorInCorridor(e.sx, e.sy - 1) ? 0 : _corridorentry::kTop) |
                          (sectorInCorridor(e.sx, e.sy + 1) ? 0 : _corridorentry::kBottom) |
                          (sectorInCorridor(e.sx - 1, e.sy) ? 0 : _corridorentry::kLeft) |
                          (sectorInCorridor(e.sx + 1, e.sy) ? 0 : _corridorentry::kRight));
    }
    return true;
}

void CRouteServer::setClipToSector(CMemRectBuffer& map, const _corridorentry& e) const
{
    // The clip bounds are inclusive, hence the - 1.
    map.setClip(e.sx * kCells, e.sy * kCells, e.sx * kCells + kCells - 1, e.sy * kCells + kCells - 1);
}

// planBetween calls this once to open and once to close, with the same two references. The answer
// tells whether at least one door was operated; only the opening call uses it.
bool CRouteServer::operateDoors(const _ROUTESTEP& step, _OBJECT& owner, const char* control, int32_t request)
{
    if (!m_doorControls)
        return false;
    bool operated = false;
    for (const _REFOBJ& ref : {step.refA, step.refB}) {
        _OBJECT* door = getRefObjectValid(ref);
        if (!door)
            continue;
        // The owner's type may keep the door as it is: any answer but 0 leaves it.
        if (do_obj_request(&owner, door, request, 0).asInteger() != 0)
            continue;
        const int32_t cls = getTypeClass(door->sGroup);
        if (cls == 4 || cls == 5) {
            m_doorControls(*door, control);
            operated = true;
        }
    }
    return operated;
}

// Turns start and target into a corridor and readies the route and cost maps for it. The search
// itself is only marked as pending, and fillMap seeds it. False makes the request fall back to its
// next alternative.
bool CRouteServer::planBetween(const _ROUTESTEP& step, _OBJECT& owner)
{
    if (!m_world || !m_world->isReady() || !m_attributes)
        return false;
    m_world->search.reset();
    m_costSectors.reset();
    m_portalEstimate.reset();
    CRouteMap& route = m_world->routeMap;
    const int32_t w = route.getWidth();
    const int32_t h = route.getHeight();
    // Map units to cells, 16 to a cell: 1000 becomes cell 62. The clamp keeps both ends off the
    // border, which is closed to the search below.
    const int32_t sx = clampCell(m_startX / 16, w - 3);
    const int32_t sy = clampCell(m_startY / 16, h - 3);
    const int32_t tx = clampCell(m_targetX / 16, w - 3);
    const int32_t ty = clampCell(m_targetY / 16, h - 3);
    m_sectors = &sectorsFor(owner);
    if (!buildCorridor(step, owner, sx, sy, tx, ty))
        return false;

    for (const _corridorentry& e : m_corridor) {
        // Only the corridor's sectors are reset, so the work grows with the corridor and not with
        // the map.
        setClipToSector(route, e);
        route.fillRect(-1, 0, 0, 0, kDistUnreached);
    }
    route.resetClip();
    // Comes after the sector fills, which may cover parts of the border, and needs the clip reset
    // first. Cells marked as queued are not queued again, so the border acts as a wall.
    route.fillBorder(kRouteBorder, kDistQueued);

    // The doors must be open before the cost map is begun and closed only after it is worked out,
    // or the plan would see them shut.
    const bool doors = operateDoors(step, owner, "c_opendoor", kReqOpenDoor);
    prepareCostMap(step, owner);
    // Doors stand open for the planning step only: a plan through them works out its whole cost
    // map now; any other plan leaves each sector until its search reaches it.
    if (doors)
        m_costSectors.prepareAll();
    m_throughDoors = doors;
    // The clamped start cell is kept for fillMap, and spiralGoal accepts it even when it is
    // blocked.
    m_seedX = sx;
    m_seedY = sy;
    m_seedPending = true;
    m_goalSearch.reset();
    operateDoors(step, owner, "c_closedoor", kReqCloseDoor);
    m_stepCounts[kWorkPlan] = 1;
    m_stepCounts[kWorkCorridorSector] = int32_t(m_corridor.size());
    m_stepCounts[kWorkCostSector] = m_costSectors.preparedCount();
    return true;
}

// Gathers what shapes the costs into one set of layers and hands it over. The sectors are then
// worked out from it when they are needed, so everything that depends on the owner or on this step
// has to be collected here.
void CRouteServer::prepareCostMap(const _ROUTESTEP& step, _OBJECT& owner)
{
    CRouteCostSectors::Layers layers;
    layers.direct = step.options() & kRouteDirect;
    layers.blockClass = !typeHas(owner.sGroup, kColIgnoresTerrainClass);
    layers.band = !(step.options() & (kRouteNoBand | kRouteNoBand2));
    layers.large = sRouteSize(owner) > 1;
    // Blocked cells grow by half of what the size exceeds one cell: sizes 1 and 2 give 0, sizes 3
    // and 4 give 1, size 5 gives 2.
    layers.growBlocked = std::max(sRouteSize(owner) - 1, 0) / 2;
    const auto terrainAround = [&](int32_t x, int32_t y) {
        // A square of kTerrainWindow cells to each side of the point's cell. It is added only for
        // direct requests, by the two tests below.
        layers.terrainWindows.push_back({x / 16 - kTerrainWindow, y / 16 - kTerrainWindow, x / 16 + kTerrainWindow,
                                         y / 16 + kTerrainWindow});
    };
    if (layers.direct && (step.options() & kRouteTerrainAtStart))
        terrainAround(m_startX, m_startY);
    if (layers.direct && (step.options() & kRouteTerrainAtTarget))
        terrainAround(m_targetX, m_targetY);
    if (!(step.options() & kRouteNoObjects))
        markObjects(step, owner, layers);
    // Only owners outside a formation, with the attribute set, are affected by the ring that
    // RA_CMD_IP_COPYPATHTORECENT fills.
    if (m_formationWidth == 0 && (owner.lObjAttribs2 & kAttrib2RecentPaths)) {
        CAddMap& cost = m_world->costMap;
        cost.forEachRecentCell(m_recent.data(), int32_t(m_recent.size()), layers.large,
                               [&](int32_t index) { layers.recent.push_back(index); });
    }
    markReservedPaths(owner, layers);
    // Must come last: the layers are moved away here.
    m_costSectors.begin(m_world->costMap, *m_attributes, m_corridor, std::move(layers));
}

void CRouteServer::markObjects(const _ROUTESTEP& step, _OBJECT& owner, CRouteCostSectors::Layers& layers)
{
    if (m_corridor.empty())
        return;
    // The box around all corridor sectors is in map units, with inclusive bounds and the obstacle
    // margin on each side. It can hold far more than the corridor, so nearCorridor tests each
    // object again below.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const _corridorentry& e : m_corridor) {
        x0 = std::min(x0, e.sx * CPathSectors::kSectorSize - kObstacleMargin);
        y0 = std::min(y0, e.sy * CPathSectors::kSectorSize - kObstacleMargin);
        x1 = std::max(x1, (e.sx + 1) * CPathSectors::kSectorSize - 1 + kObstacleMargin);
        y1 = std::max(y1, (e.sy + 1) * CPathSectors::kSectorSize - 1 + kObstacleMargin);
    }
    // The objects of the box, read straight from the grids (blocking their cells does not move them).
    thread_local std::vector<_OBJECT*> found;
    // The vector keeps its memory between calls and so still holds the last call's objects.
    found.clear();
    const int32_t box[4] = {x0, y0, x1, y1};
    visitObjectsInRect(
        box, [](void* context, _OBJECT* o) { static_cast<std::vector<_OBJECT*>*>(context)->push_back(o); }, &found);
    // A formation squad planning directly goes through everything.
    if ((step.options() & kRouteDirect) && do_squad_mainTypeHasCol31(&owner))
        return;
    const bool filters = !(step.options() & kRouteKeepSquad);
    const bool flagFilter = filters && (owner.lObjAttribs2 & kAttrib2FlagFilter);
    // The owner's own formation squad is no obstacle to it.
    const _OBJEXT* ext = filters ? objExtOf(&owner) : nullptr;
    // Stays null without a formation. The test below asks for that first, or every object without
    // a squad list would seem to share the owner's.
    const _OBJECTPTRS* squad = ext && ext->sFormationWidth != 0 ? squadListOf(&owner) : nullptr;
    const int32_t size = CPathSectors::kSectorSize;
    // Whether a corridor sector, widened by the margin, holds the point.
    const auto nearCorridor = [&](float x, float y) {
        // The point's own sector lies in the widened range: a corridor sector answers at once.
        if (sectorInCorridor(truncateToLong(std::floor(x / float(size))), truncateToLong(std::floor(y / float(size)))))
            return true;
        // Floored before the truncation, so a point just below 0 falls into sector -1 and not into
        // sector 0.
        const int32_t ax = truncateToLong(std::floor((x - float(kObstacleMargin + size - 1)) / float(size)));
        const int32_t bx = truncateToLong(std::floor((x + float(kObstacleMargin)) / float(size)));
        const int32_t ay = truncateToLong(std::floor((y - float(kObstacleMargin + size - 1)) / float(size)));
        const int32_t by = truncateToLong(std::floor((y + float(kObstacleMargin)) / float(size)));
        for (int32_t sy = ay; sy <= by; ++sy) {
            for (int32_t sx = ax; sx <= bx; ++sx) {
                if (sectorInCorridor(sx, sy))
                    return true;
            }
        }
        return false;
    };
    // Every object found is charged, including those skipped below.
    m_stepCounts[kWorkObject] = int32_t(found.size());
    for (_OBJECT* other : found) {
        // The cheap tests first; none has an effect, so their order changes nothing.
        if (other == &owner || (flagFilter && !(other->lObjAttribs2 & kAttrib2FlagFilter)))
            continue;
        // Units sent to one destination with others are left out while their group-move ticker runs.
        if (other->timers[kGroupMoveTicker].isActive())
            continue;
        if (squad && squadListOf(other) == squad)
            continue;
        const int32_t footprint = getTypeCol11Value0(other->sGroup);
        if (footprint <= 0 || !nearCorridor(objectMapX(*other), objectMapY(*other)))
            continue;
        if (std::find(m_probeSubjects.begin(), m_probeSubjects.end(), other) != m_probeSubjects.end())
            continue;
        // The block lies around the object's move target, while the test above used its present
        // position. A footprint of 3 with a target at (1000, 500) gives cell (62, 31) and blocks
        // cells 61 to 63 by 30 to 32. An even footprint of 4 covers five cells each way.
        const int32_t half = footprint / 2;
        const int32_t cx = other->sMoveTargetX / 16;
        const int32_t cy = other->sMoveTargetY / 16;
        layers.blocks.push_back({cx - half, cy - half, cx + half, cy + half});
    }
}

void CRouteServer::markReservedPaths(const _OBJECT& owner, CRouteCostSectors::Layers& layers)
{
    if (m_reserved.empty())
        return;
    const CAddMap& cost = m_world->costMap;
    const int32_t w = cost.getWidth();
    // Lines join each point to the previous point of the same owner: the list is sorted by life,
    // so the points of several owners interleave.
    std::unordered_map<int32_t, const _RESERVEDPOINT*> previous;
    for (const _RESERVEDPOINT& p : m_reserved) {
        // The first point of an id only opens its line. The previous point is read before it is
        // replaced, and the pointers stay good because the list is not changed here.
        const auto [it, first] = previous.try_emplace(p.sOpsId, &p);
        const _RESERVEDPOINT* before = it->second;
        it->second = &p;
        // The owner's own reservation does not hinder it.
        if (first || p.sOpsId == owner.sOpsId)
            continue;
        const CLine line(float(before->cellX), float(before->cellY), float(p.cellX), float(p.cellY));
        line.traverse(
            [&](int32_t cx, int32_t cy) {
                // Each line cell is widened by one cell on every side, so neighbouring line cells
                // push the same index more than once.
                for (int32_t y = cy - 1; y <= cy + 1; ++y) {
                    for (int32_t x = cx - 1; x <= cx + 1; ++x) {
                        if (cost.isInside(x, y) && sectorInCorridor(x / kCells, y / kCells))
                            layers.reserved.push_back(y * w + x);
                    }
                }
                return true;
            },
            false);
    }
}

// ---- goal and path ----------------------------------------------------------------------------

bool CRouteServer::spiralGoal(int32_t grid, const _OBJECT& owner, bool reached, int32_t& gx, int32_t& gy) const
{
    const CRouteMap& route = m_world->routeMap;
    const CAddMap& cost = m_world->costMap;
    const int32_t w = route.getWidth();
    const int32_t h = route.getHeight();
    const int32_t tx = std::clamp(m_targetX / 16, 2, std::max(2, w - 2));
    const int32_t ty = std::clamp(m_targetY / 16, 2, std::max(2, h - 2));
    // A step of 0 would test the same cell over and over.
    grid = std::max(grid, 1);
    const bool hover = (owner.lObjAttribs2 & kAttrib2Hover) && typeLong(owner.sGroup, kColHoverAccept) != 0;
    const auto* attributes = static_cast<const uint32_t*>(m_attributes->getCells());
    const int32_t start = m_seedY * w + m_seedX;
    const auto accepts = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h || !sectorInCorridor(x / kCells, y / kCells))
            return false;
        if (x >= m_attributes->getWidth() || y >= m_attributes->getHeight())
            return false;
        // A sector that the search did not touch has no costs yet. It is worked out now, and the
        // cost is read again below.
        if (cost.data()[y * w + x] == kCostUnprepared)
            m_costSectors.prepare(y * w + x);
        const uint16_t c = cost.data()[y * w + x];
        if (reached ? route.data()[y * w + x] == kDistUnreached : (c == kCostBlocked && y * w + x != start))
            return false;  // never reached (only the start cell is reached while blocked)
        const uint32_t a = attributes[y * m_attributes->getWidth() + x];
        // For these owners a blocked cost does not rule a cell out, only the attributes do.
        if (hover)
            return !(a & (kAttribWall | kCellNoGoal)) || (a & kCellGoalAlways);
        return (c != kCostBlocked && !(a & kCellNoGoal)) || (a & kCellGoalAlways);
    };
    int32_t x = tx;
    int32_t y = ty;
    bool found = accepts(x, y);
    static constexpr int32_t kDirs[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (int32_t leg = 0; !found && leg < kSpiralTurns * 4; ++leg) {
        // The legs run left, down, right and up with lengths 1, 1, 2, 2, 3, 3 and so on. With grid
        // 2 from (50,50) the cells are (48,50), (48,52), (50,52), (52,52), (52,50), (52,48).
        const int32_t steps = leg / 2 + 1;
        for (int32_t k = 0; k < steps && !found; ++k) {
            x += kDirs[leg % 4][0] * grid;
            y += kDirs[leg % 4][1] * grid;
            found = accepts(x, y);
        }
    }
    gx = x;
    gy = y;
    return found;
}

bool CRouteServer::findGoal(const _ROUTESTEP& step, _OBJECT& owner)
{
    if (!m_world || !m_world->isReady() || !m_attributes)
        return false;
    const int32_t grid = step.first() != 0 ? step.first() : typeLong(owner.sGroup, kColGridStep);
    int32_t x = 0;
    int32_t y = 0;
    if (!spiralGoal(grid, owner, true, x, y)) {
        // The flag tells of the last goal search: set on failure, cleared on success.
        owner.lObjAttribs3 |= kAttrib3NoGoal;
        return false;
    }
    // Back to map units at the cell's corner: cell 62 becomes 992.
    m_goal = {float(x * 16), float(y * 16), 0.0f};
    owner.lObjAttribs3 &= ~kAttrib3NoGoal;
    return true;
}

bool CRouteServer::extractPath(const _ROUTESTEP& step)
{
    if (!m_world)
        return false;
    CRouteMap& route = m_world->routeMap;
    route.directions = (step.options() & kRouteSixteenDirs) ? 16 : 8;
    route.pointCount = 0;
    const bool extracted = zq::extractPath(route, truncateToLong(m_goal.x) / 16, truncateToLong(m_goal.y) / 16);
    // The walk went from cell to cell between its turning points.
    for (int32_t i = 1; i < route.pointCount; ++i) {
        // Along a straight or diagonal run the larger difference gives the cells passed: 160 by 96
        // units counts as 10. This is done before the result is looked at, so a failed extraction
        // is charged too.
        const float dx = std::abs(route.points[i].x - route.points[i - 1].x);
        const float dy = std::abs(route.points[i].y - route.points[i - 1].y);
        m_stepCounts[kWorkExtractCell] += truncateToLong(std::max(dx, dy)) / 16;
    }
    if (!extracted)
        return false;
    blendSubCell(route.points, route.pointCount, m_startX, m_startY, truncateToLong(m_goal.x),
                 truncateToLong(m_goal.y));
    // The buffer runs from the destination at index 0 back to the start, so a further leg goes in
    // front of the earlier ones.
    if (!prependPathPoints(m_path.data(), m_pathCount, kPathCapacity, route.points, route.pointCount))
        return false;
    // The end of this leg becomes the start of the next, which lets one request chain several
    // legs.
    m_startX = truncateToLong(m_path[0].x);
    m_startY = truncateToLong(m_path[0].y);
    return true;
}

void CRouteServer::simplifyPath(const _ROUTESTEP& step)
{
    // Repeats until a pass reports no further change, as dropping one point can make another one
    // superfluous.
    while (simplifyByTolerance(m_path.data(), m_pathCount, float(step.first()))) {
    }
}

void CRouteServer::splineSmooth(_OBJECT& owner)
{
    smoothPathBSpline(m_path.data(), m_pathCount, kPathCapacity, kSmoothSteps, -1.0f, -1.0f,
                      typeFloat(owner.sGroup, kColSpline, 1), typeFloat(owner.sGroup, kColSpline, 2));
}

// Gives the finished path to the owner and, on the host, to the clients. An empty buffer does
// nothing and leaves the owner's old path in place.
void CRouteServer::sendPath(const _ROUTESTEP& step, _OBJECT& owner)
{
    const int32_t n = m_pathCount;
    if (n <= 0)
        return;
    // The new points go in front of the points still to reach.
    const int32_t kept = owner.sPathIndex > 0 && pathPoints(owner) ? owner.sPathIndex : 0;
    std::vector<_vector2D> points(static_cast<size_t>(n));
    // The owner keeps the points as the peers receive them, so that host and clients walk alike.
    for (int32_t i = 0; i < n; ++i)
        points[size_t(i)] = {float(wirePoint(m_path[size_t(i)].x)), float(wirePoint(m_path[size_t(i)].y))};
    std::vector<_PATHSEGMENT> segments(static_cast<size_t>(n));
    // Segment i joins point i to point i + 1, so the last one keeps length 0 unless it is joined
    // to an older path below.
    for (int32_t i = 0; i + 1 < n; ++i) {
        segments[size_t(i)].length = std::hypot(points[size_t(i + 1)].x - points[size_t(i)].x,
                                                points[size_t(i + 1)].y - points[size_t(i)].y);
    }
    flagTightSegments(segments, n, owner.sGroup);
    // Index 0 is the destination end, so this marks the last stretch to be walked.
    if (step.options() & kRouteMarkFirstSegment)
        segments[0].flags |= 4;
    if (kept > 0) {
        // The new start joins the old destination.
        const _vector2D& joined = pathPoints(owner)[0];
        const _vector2D& start = points[size_t(n - 1)];
        segments[size_t(n - 1)].length = std::hypot(joined.x - start.x, joined.y - start.y);
    } else {
        freeObjectPath(owner);
    }
    // Makes room in front of the kept points. The arrays are fetched again afterwards and the new
    // points are copied into that room.
    do_obj_insertPathPoints(owner, n);
    if (_vector2D* stored = pathPoints(owner))
        std::copy(points.begin(), points.end(), stored);
    if (_PATHSEGMENT* stored = pathSegments(owner))
        std::copy(segments.begin(), segments.end(), stored);
    // markObjects blocks the cells around this move target when other objects plan.
    owner.sPathDestX = owner.sMoveTargetX = int16_t(truncateToLong(m_goal.x));
    owner.sPathDestY = owner.sMoveTargetY = int16_t(truncateToLong(m_goal.y));
    do_obj_popPathPoint(owner, false);
    owner.lObjAttribs3 &= ~kAttrib3Planning;

    CNetMsgLayer* layer = hostLayer();
    if (layer && !(owner.lObjAttribs4 & kAttrib4NoPathMessages)) {
        NetMsg<NETMSG_ADDNAVPOINTS> add;
        add.points.items.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            add.points.items.push_back({wirePoint(m_path[size_t(i)].x), wirePoint(m_path[size_t(i)].y)});
        }
        layer->selectObject(NetStream::Scheduled, owner.sHostObjNr);
        netmsgWrite(*layer, NetStream::Scheduled, add);
        // Written after the points it refers to; the length is the one left after the pop above.
        netmsgWrite(*layer, NetStream::Scheduled, NetMsg<NETMSG_SETPATHPOS>{pathLengthWord(owner), owner.fSpeed});
        if (owner.sObjNr == m_debugObject)
            dbgLog("]]]%7d: => NETMSG_ADDNAVPOINTS & NETMSG_SETPATHPOS...\n", int(getGameTime()));
    }
    if (_OBJEXT* ext = objExtOf(&owner))
        ext->lFlags &= ~kExtPathPending;
}

void CRouteServer::clearOwnerPath(_OBJECT& owner)
{
    freeObjectPath(owner);
    // Null away from the host, where only the local path is freed.
    if (CNetMsgLayer* layer = hostLayer()) {
        layer->selectObject(NetStream::Scheduled, owner.sHostObjNr);
        netmsgWrite(*layer, NetStream::Scheduled, NetMsg<NETMSG_FREENAVPOINTS>{});
    }
}

void CRouteServer::setPathBuffer(const _curvepoint* points, int32_t n)
{
    // A negative count empties the buffer and points beyond its capacity are left out.
    m_pathCount = int16_t(std::clamp(n, 0, kPathCapacity));
    std::copy(points, points + m_pathCount, m_path.begin());
}

void CRouteServer::dropPathHead(const _ROUTESTEP& step)
{
    // The head is the destination end, so this shortens the walk at its far end: dropping 3 of 10
    // points moves points 3 to 9 into 0 to 6.
    const int32_t n = step.first();
    if (n <= 0)
        return;
    if (n >= m_pathCount) {
        m_pathCount = 0;
        return;
    }
    std::copy(m_path.begin() + n, m_path.begin() + m_pathCount, m_path.begin());
    m_pathCount = int16_t(m_pathCount - n);
}

bool CRouteServer::prependOffsetPoint(const _ROUTESTEP& step)
{
    // Without a path there is nothing to extend, and the request goes on.
    if (m_pathCount <= 0)
        return true;
    // The new destination is given relative to the old one: head (800, 640) with offset (32, -16)
    // becomes (832, 624).
    const _curvepoint point{m_path[0].x + float(step.first()), m_path[0].y + float(step.second()), 0.0f};
    return prependPathPoints(m_path.data(), m_pathCount, kPathCapacity, &point, 1);
}

// Reserves the path's cells against other owners' plans, as points spaced evenly along it, each
// with a life that lasts until the owner should have passed.
void CRouteServer::resamplePath(const _ROUTESTEP& step, _OBJECT& owner)
{
    if (m_pathCount < 2)
        return;
    // The squad walks at its plain members' limit (map units per second), a commander among them
    // not counting.
    const float speed = float(getSquadSinkLimit(&owner));
    const float spacing = float(step.first());
    _spline2D spline;
    // Read backwards, so that lengths are measured from the start of the walk.
    for (int32_t i = m_pathCount - 1; i >= 0; --i)
        spline.points.push_back({m_path[size_t(i)].x, m_path[size_t(i)].y});
    const int32_t id = owner.sOpsId;
    // The new path replaces the owner's earlier reservation. A spacing of 0 or less stops after
    // this and so only releases it.
    m_reserved.remove_if([id](const _RESERVEDPOINT& p) { return p.sOpsId == id; });
    if (spacing <= 0.0f)
        return;
    const float length = polylineLength(spline);
    // A length of 100 with spacing 32 gives points at 0, 32, 64 and 96.
    for (int32_t i = 0; float(i) < length / spacing; ++i) {
        const _vector2D at = pointAtLength(spline, float(i) * spacing);
        _RESERVEDPOINT p;
        p.cellX = int16_t(truncateToLong(at.x * 0.0625f));
        p.cellY = int16_t(truncateToLong(at.y * 0.0625f));
        p.sOpsId = id;
        // The time in ms until the owner gets there: point 3 at spacing 32 and speed 64 is 1500 ms
        // ahead. Without a speed every point gets just the base life.
        const double ahead = speed > 0.0f ? double(i) * spacing / speed * 1000.0 : 0.0;
        p.life = truncateToLong(ahead + kReservedLife);
        m_reserved.push_back(p);
    }
    // The sort is stable, so points of one owner with equal lives keep their path order, on which
    // the lines in markReservedPaths depend.
    m_reserved.sort([](const _RESERVEDPOINT& a, const _RESERVEDPOINT& b) { return a.life < b.life; });
}

bool CRouteServer::checkBlock2Do() const
{
    if (!m_world)
        return true;
    const CRouteSearch& s = m_world->search;
    // Tests only the upper limit of the four indices; the cells in the lists are not looked at
    // here.
    for (int32_t index : {s.cheapRead(), s.cheapWrite(), s.costlyRead(), s.costlyWrite()}) {
        if (index > CRouteSearch::kIndexLimit) {
            dbgLog("assertion: CRouteServer::checkBlock2Do: search index %d\n", int(index));
            return false;
        }
    }
    return true;
}

CRouteServer& routeServer()
{
    // Built on the first call and shared by all callers, so its queue and buffers are common to
    // the whole process.
    static CRouteServer server;
    return server;
}

}  // namespace zq
