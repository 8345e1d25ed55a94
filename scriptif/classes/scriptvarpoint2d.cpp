// The script class "pt2d": packed value, members, saved form and distanceTo.
#include "scriptif/classes/scriptvarpoint2d.h"

#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cmath>

namespace zq {

// Gives scripts a point of two signed 16-bit coordinates that travels as a single number. setValue
// splits that number and getValue joins it again, so 0xFFFF0003 stands for x = 3 and y = -1; save
// and load use the same pair, which makes the saved form the packed value. distanceTo works on the
// coordinates of two such variables directly.
bool CScriptVarPoint2D::setValue(int32_t value)
{
    x = static_cast<int16_t>(value & 0xFFFF);
    y = static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
    return true;
}

// Values outside the 16-bit range wrap: 70000 is stored as 4464. An unknown member is refused and
// leaves the point unchanged.
bool CScriptVarPoint2D::setMemberValue(int32_t member, int32_t value)
{
    const auto low = static_cast<int16_t>(value & 0xFFFF);
    if (member == M_X)
        x = low;
    else if (member == M_Y)
        y = low;
    else
        return false;
    return true;
}

int32_t CScriptVarPoint2D::getMemberValue(int32_t member)
{
    if (member == M_X)
        return x;
    if (member == M_Y)
        return y;
    return 0;
}

bool CScriptVarPoint2D::setMemberFloatValue(int32_t member, float value)
{
    // The float becomes an integer first, so the cut to 16 bits applies to it as well.
    return setMemberValue(member, scriptFloatToInt(value));
}

bool CScriptVarPoint2D::save(_datastream& stream)
{
    stream << getValue();
    return !stream.hasFailed();
}

bool CScriptVarPoint2D::load(_datastream& stream)
{
    int32_t packed = 0;
    stream >> packed;
    // The number is read into a local, so a failed read keeps the old point.
    if (stream.hasFailed())
        return false;
    return setValue(packed);
}

void CScriptVarPoint2D::membersInit(CScriptClassRow* row)
{
    static const char* const names[M_COUNT] = {"x", "y"};
    row->ensureMembers().fill(M_COUNT, nullptr, names);
}

namespace {

// (pt2D): the distance to the other point, truncated toward zero.
bool cmdDistanceTo(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(pt2D)", {"pt2d&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarPoint2D>(receiver);
    // The cast gives null for an argument that is no pt2d, which the check below turns into a
    // script error.
    auto* other = dynamic_cast<CScriptVarPoint2D*>(scriptParamVar(call->getParam(0)));
    if (!self || !other) {
        call->setError("pt2d.distanceTo needs two points...");
        return false;
    }
    // Computed in float because coordinates can lie 65535 apart, and the square of that does not
    // fit in 32 bits. From (0, 0), the point (3, 4) gives 5 and (1, 1) gives 1.
    const float dx = static_cast<float>(other->x) - static_cast<float>(self->x);
    const float dy = static_cast<float>(other->y) - static_cast<float>(self->y);
    call->setResult(scriptFloatToInt(std::sqrt(dx * dx + dy * dy)));
    return true;
}

}  // namespace

ScriptCommandCallback CScriptVarPoint2D::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"pt2d.distanceTo", cmdDistanceTo}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
