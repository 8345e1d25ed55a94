// The script classes "combatzone" (members, handle, saved form) and "clustersolver" (methods over
// the embedded solver, saved form).
#include "scriptif/classes/scriptvarcombatzone.h"

#include "scriptif/classes/scriptvarpoint2d.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scripthandles.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <cmath>

namespace zq {

// Gives scripts two value types. A combat zone is a record of two float members and five integer
// ones. It passes between script variables as a handle number, which is issued on first request,
// resolved back to the object when another zone copies it, and withdrawn on destruction. A cluster
// solver wraps an embedded solver that scripts drive through commands: init loads the points and
// size limit, process is repeated until it answers 1, and the getters then read clusters by index.
// Those commands share one wrapper that checks the call and finds the receiver's solver.
CScriptVarCombatZone::~CScriptVarCombatZone()
{
    // Zero means no handle was ever issued. Otherwise the entry must go now, because the table
    // holds a bare pointer and a script may still keep the number.
    if (handle)
        scriptHandles().remove(handle);
}

int32_t CScriptVarCombatZone::getValue()
{
    // Registration waits for the first request, so zones that are never passed by value take no
    // table entry. Later calls give the same number.
    if (!handle)
        handle = scriptHandles().add(kHandleKindCombatZone, this);
    return int32_t(handle);
}

bool CScriptVarCombatZone::setValue(int32_t value)
{
    // The cast back to unsigned restores the exact bits getValue returned, even for a handle that
    // looked negative as int32_t. The lookup also names the kind, which the static_cast relies on.
    auto* other = static_cast<CScriptVarCombatZone*>(scriptHandles().find(uint32_t(value), kHandleKindCombatZone));
    if (!other) {
        scriptRaise("tried to copy invalid %s from handle: 0x%08X", getTypeName(), uint32_t(value));
        return false;
    }
    if (other == this)
        return true;
    // Copies the contents but not the handle: both zones keep their own identity, and later
    // changes to one don't reach the other.
    frontDx = other->frontDx;
    frontDy = other->frontDy;
    x = other->x;
    y = other->y;
    radius = other->radius;
    enemyCount = other->enemyCount;
    myCount = other->myCount;
    return true;
}

// Maps a member number to its integer field, so reading and writing share one list. Null stands
// for the two float members and for unknown numbers.
int32_t* CScriptVarCombatZone::intMember(int32_t member)
{
    switch (member) {
    case M_X: return &x;
    case M_Y: return &y;
    case M_RADIUS: return &radius;
    case M_ENEMYCOUNT: return &enemyCount;
    case M_MYCOUNT: return &myCount;
    default: return nullptr;
    }
}

bool CScriptVarCombatZone::setMemberValue(int32_t member, int32_t value)
{
    // The integer and float setters hand over to each other. This can't loop, because each handles
    // its own members before passing on the rest; an unknown number ends here with false.
    if (member == M_FRONTDX || member == M_FRONTDY)
        return setMemberFloatValue(member, float(value));
    int32_t* target = intMember(member);
    if (!target)
        return false;
    *target = value;
    return true;
}

int32_t CScriptVarCombatZone::getMemberValue(int32_t member)
{
    if (member == M_FRONTDX || member == M_FRONTDY)
        return scriptFloatToInt(getMemberFloatValue(member));
    const int32_t* source = intMember(member);
    // An unknown member reads as 0, and so as 0.0 through getMemberFloatValue.
    return source ? *source : 0;
}

bool CScriptVarCombatZone::setMemberFloatValue(int32_t member, float value)
{
    if (member == M_FRONTDX)
        frontDx = value;
    else if (member == M_FRONTDY)
        frontDy = value;
    else
        return setMemberValue(member, scriptFloatToInt(value));
    return true;
}

float CScriptVarCombatZone::getMemberFloatValue(int32_t member)
{
    if (member == M_FRONTDX)
        return frontDx;
    if (member == M_FRONTDY)
        return frontDy;
    return float(getMemberValue(member));
}

bool CScriptVarCombatZone::save(_datastream& stream)
{
    // The field order is the saved format and must match load exactly. The handle is left out,
    // since it only has meaning in the running table.
    stream << frontDx << frontDy << x << y << radius << enemyCount << myCount;
    return !stream.hasFailed();
}

bool CScriptVarCombatZone::load(_datastream& stream)
{
    // Reads into a temporary first, so a stream that fails halfway leaves this zone unchanged.
    CScriptVarCombatZone read;
    stream >> read.frontDx >> read.frontDy >> read.x >> read.y >> read.radius >> read.enemyCount >> read.myCount;
    if (stream.hasFailed())
        return false;
    frontDx = read.frontDx;
    frontDy = read.frontDy;
    x = read.x;
    y = read.y;
    radius = read.radius;
    enemyCount = read.enemyCount;
    myCount = read.myCount;
    return true;
}

void CScriptVarCombatZone::membersInit(CScriptClassRow* row)
{
    static const char* const names[M_COUNT] = {"vfrontDx", "vfrontDy", "x", "y", "radius", "enemyCount", "myCount"};
    // Runs parallel to the names: 1 marks the two members stored as float, 0 the integer ones. A
    // new member needs an entry at the same position in both tables.
    static const uint8_t kinds[M_COUNT] = {1, 1, 0, 0, 0, 0, 0};
    row->ensureMembers().fill(M_COUNT, kinds, names);
}

bool CScriptVarClusterSolver::save(_datastream& stream)
{
    return solver.write(stream) && !stream.hasFailed();
}

bool CScriptVarClusterSolver::load(_datastream& stream)
{
    return solver.read(stream);
}

namespace {

// Runs fn(solver, call) on the receiver's solver; fails the line without one.
template <typename Fn>
bool runOnSolver(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
                 CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    // Only a positive state goes on to the solver. Zero ends the command as a success without
    // running fn, a negative state ends it as a failure.
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarClusterSolver>(receiver);
    if (!self) {
        call->setError("clustersolver method called without a clustersolver...");
        return false;
    }
    fn(self->solver, call);
    return true;
}

// (pt2Ds[], iMaxRadius): one cluster per point, the size limit.
bool cmdInit(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnSolver("(pt2Ds[], iMaxRadius)", {"array.pt2d&,*"}, receiver, script, call, op,
                       [](_clusterSolver& solver, CScriptLine* line) {
                           // Drops the points of an earlier run, so one solver variable can be
                           // initialised repeatedly.
                           solver.reset();
                           if (auto* points = dynamic_cast<CScriptVarArray*>(scriptParamVar(line->getParam(0)))) {
                               for (int32_t i = 0; i < points->size(); ++i) {
                                   CScriptVar* point = points->elementAt(i);
                                   // A missing element still adds a point, at 0,0.
                                   const uint32_t packed = point ? uint32_t(point->getValue()) : 0;
                                   // The low half is x and the high half y, both signed:
                                   // 0xFFFE0003 gives x = 3, y = -2. Without the int16_t casts,
                                   // negative coordinates would turn into large positive ones.
                                   solver.addPoint(float(int16_t(packed & 0xFFFF)), float(int16_t(packed >> 16)));
                               }
                           }
                           solver.setSizeLimit(float(line->getParam(1)->getValue()));
                           line->setResult(1);
                       });
}

// (): one merge round; 1 when the solver is finished.
bool cmdProcess(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnSolver("()\t\t\t// returns true, when finished", {""}, receiver, script, call, op,
                       [](_clusterSolver& solver, CScriptLine* line) {
                           // A single round per call lets a script spread a long solve over
                           // several calls.
                           solver.process(1);
                           line->setResult(solver.isSolved() ? 1 : 0);
                       });
}

bool cmdGetClusterCount(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnSolver("()", {""}, receiver, script, call, op, [](_clusterSolver& solver, CScriptLine* line) {
        line->setResult(solver.clusterCount());
    });
}

// (iIndex): the cluster's centre as a packed pt2d; -1 for an index outside the list.
bool cmdGetClusterPos(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnSolver("(iIndex)\t\t\t\t// returns a pt2d", {"*"}, receiver, script, call, op,
                       [](_clusterSolver& solver, CScriptLine* line) {
                           const _cluster* cluster = solver.cluster(line->getParam(0)->getValue());
                           // Truncation goes toward zero, so a centre at 12.9, -7.9 is packed as
                           // 12, -7.
                           line->setResult(cluster ? packPoint2D(int16_t(int32_t(std::trunc(cluster->x()))),
                                                                 int16_t(int32_t(std::trunc(cluster->y()))))
                                                   : -1);
                       });
}

// (iIndex): the cluster's radius; 0 for an index outside the list.
bool cmdGetClusterRadius(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnSolver("(iIndex)\t\t\t// returns a pt2d", {"*"}, receiver, script, call, op,
                       [](_clusterSolver& solver, CScriptLine* line) {
                           const _cluster* cluster = solver.cluster(line->getParam(0)->getValue());
                           // Returned as a float, so the radius keeps the fraction that the packed
                           // centre loses.
                           line->setFloatResult(cluster ? cluster->radius() : 0.0f);
                       });
}

}  // namespace

// Looks the command up by its full name, class prefix included, so "init" alone doesn't match an
// entry. A new command needs a row here to be reachable from scripts.
ScriptCommandCallback CScriptVarClusterSolver::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"clustersolver.init", cmdInit},
                                                  {"clustersolver.process", cmdProcess},
                                                  {"clustersolver.getClusterCount", cmdGetClusterCount},
                                                  {"clustersolver.getClusterPos", cmdGetClusterPos},
                                                  {"clustersolver.getClusterRadius", cmdGetClusterRadius}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
