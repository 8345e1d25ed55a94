// The variables a variable owns (array elements, members of script-declared instances).

#include "zqscript_lib/values/scriptvarchildren.h"

#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvardyn.h"

namespace zq {

// Lets a caller walk the variables owned by an array or a script-declared instance by position,
// from 0 to the count minus one. Both functions test the types in the same order, so a position
// below the count reaches the same container.
int32_t scriptChildCount(CScriptVar* var)
{
    if (!var || var->isReference())
        return 0;
    if (auto* array = dynamic_cast<CScriptVarArray*>(var))
        return array->size();
    if (auto* instance = dynamic_cast<CScriptVarDyn*>(var))
        return instance->memberCount();
    return 0;
}

CScriptVar* scriptChildAt(CScriptVar* var, int32_t position)
{
    // A reference yields no children, matching the zero count above.
    if (!var || var->isReference())
        return nullptr;
    if (auto* array = dynamic_cast<CScriptVarArray*>(var))
        return array->elementAt(position);
    if (auto* instance = dynamic_cast<CScriptVarDyn*>(var))
        return instance->getMemberVar(position);
    return nullptr;
}

}  // namespace zq
