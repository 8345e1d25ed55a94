#pragma once
// A test command "unit(n)" that hands a script the handle of the n-th object a test made (0 for
// numbers without object).

#include "objects/records/object.h"
#include "scriptif/support/objecthandles.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>
#include <vector>

namespace zq {

// The objects "unit(n)" answers, in the order the test made them.
inline std::vector<_OBJECT*>& scriptTestUnits()
{
    static std::vector<_OBJECT*> units;
    return units;
}

inline bool cmdScriptTestUnit(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(n)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const std::vector<_OBJECT*>& units = scriptTestUnits();
    const int32_t n = call->getParam(0)->getValue();
    call->setResult(n >= 0 && n < int32_t(units.size()) ? objectToHandle(units[size_t(n)]) : 0);
    return true;
}

}  // namespace zq
