// The script class "vector2d": members, saved form and component-wise methods.
#include "scriptif/classes/scriptvarvector2d.h"

#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cmath>
#include <utility>

namespace zq {

// Implements a script variable made of two floats and the arithmetic on it. scriptMethod finds a
// callback by name, and each callback ends up in runOnVector, which checks the call and the
// receiver and then passes the vector by reference, so the arithmetic changes it in place.
// runWithVector and runWithFactor sit in between for the methods with an argument and fetch it as
// a vector or as a float.
CScriptVarVector2D::CScriptVarVector2D() : CScriptVarFloatMembers(kHandleKindVector2D) {}

bool CScriptVarVector2D::setValue(int32_t value)
{
    CScriptVarFloatMembers* other = sameKind(value);
    if (!other)
        return false;
    // The unchecked cast relies on sameKind returning nothing but vector2d variables.
    v = static_cast<CScriptVarVector2D*>(other)->v;
    return true;
}

float* CScriptVarVector2D::member(int32_t index)
{
    if (index == M_X)
        return &v.x;
    if (index == M_Y)
        return &v.y;
    // Null tells the caller that the index names no component.
    return nullptr;
}

bool CScriptVarVector2D::save(_datastream& stream)
{
    stream << v.x << v.y;
    return !stream.hasFailed();
}

bool CScriptVarVector2D::load(_datastream& stream)
{
    // Reading into a temporary keeps the old vector whole when the stream fails, even after x has
    // been read.
    _vector2D loaded;
    stream >> loaded.x >> loaded.y;
    if (stream.hasFailed())
        return false;
    v = loaded;
    return true;
}

void CScriptVarVector2D::membersInit(CScriptClassRow* row)
{
    // The order must follow M_X and M_Y, because member picks the component by the same index.
    static const char* const names[M_COUNT] = {"x", "y"};
    static const uint8_t kinds[M_COUNT] = {1, 1};
    row->ensureMembers().fill(M_COUNT, kinds, names);
}

namespace {

// Runs fn(receiver's vector, call); fails the line without a vector receiver.
template <typename Fn>
bool runOnVector(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
                 CScriptLine* call, int16_t op, Fn fn)
{
    // State 0 ends the call as a success without running fn, a negative state as a failure.
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarVector2D>(receiver);
    if (!self) {
        call->setError("vector2d method called without a vector2d...");
        return false;
    }
    fn(self->v, call);
    return true;
}

// A method taking another vector2d: v := combine(v, a); result 0.
template <typename Combine>
bool runWithVector(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op, Combine combine)
{
    return runOnVector("(vector2d)", {"vector2d"}, receiver, script, call, op, [&](_vector2D& v, CScriptLine* line) {
        // An argument that is no vector2d leaves v as it was, and the result is 0 in either case.
        // If a script passes the receiver itself, v and other->v are the same object, so combine
        // must not count on its second operand staying unchanged.
        if (auto* other = dynamic_cast<CScriptVarVector2D*>(scriptParamVar(line->getParam(0))))
            combine(v, other->v);
        line->setResult(0);
    });
}

// A method taking a value read as float: v := combine(v, f); result 0.
template <typename Combine>
bool runWithFactor(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op, Combine combine)
{
    return runOnVector("(fValue)", {"value"}, receiver, script, call, op, [&](_vector2D& v, CScriptLine* line) {
        // The argument is read as a float, so a fractional factor keeps its fraction.
        combine(v, line->getParam(0)->getFloatValue());
        line->setResult(0);
    });
}

bool cmdUnify(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnVector("()", {""}, receiver, script, call, op, [](_vector2D& v, CScriptLine* line) {
        // The receiver itself is changed; the result 0 carries no length or status.
        v.normalize();
        line->setResult(0);
    });
}

bool cmdGetLength(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnVector("()", {""}, receiver, script, call, op, [](_vector2D& v, CScriptLine* line) {
        // The length goes out as a float result and the vector stays unchanged: (3, 4) gives the
        // root of 9 + 16, which is 5.
        line->setFloatResult(std::sqrt(v.x * v.x + v.y * v.y));
    });
}

bool cmdVMul(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The product is taken per component and is no dot product: (2, 3) with (4, 5) leaves (8, 15)
    // in the receiver.
    return runWithVector(r, s, c, op, [](_vector2D& v, const _vector2D& a) { v *= a; });
}

bool cmdVDiv(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runWithVector(r, s, c, op, [](_vector2D& v, const _vector2D& a) { v /= a; });
}

bool cmdVAdd(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runWithVector(r, s, c, op, [](_vector2D& v, const _vector2D& a) { v += a; });
}

bool cmdVSub(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The argument is taken away from the receiver: (5, 7) with (2, 3) leaves (3, 4).
    return runWithVector(r, s, c, op, [](_vector2D& v, const _vector2D& a) { v -= a; });
}

bool cmdMul(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // One factor scales both components: (1.5, 2) times 2 becomes (3, 4).
    return runWithFactor(r, s, c, op, [](_vector2D& v, float f) { v *= f; });
}

bool cmdDiv(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runWithFactor(r, s, c, op, [](_vector2D& v, float f) { v /= f; });
}

}  // namespace

ScriptCommandCallback CScriptVarVector2D::scriptMethod(const char* name)
{
    // A new method needs its entry here under the full name with the class prefix, since the
    // lookup goes by that text.
    static const ScriptFunctionEntry methods[] = {
        {"vector2d.unify", cmdUnify}, {"vector2d.getLength", cmdGetLength}, {"vector2d.vMul", cmdVMul},
        {"vector2d.vDiv", cmdVDiv},   {"vector2d.vAdd", cmdVAdd},           {"vector2d.vSub", cmdVSub},
        {"vector2d.mul", cmdMul},     {"vector2d.div", cmdDiv}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
