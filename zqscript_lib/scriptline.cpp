/*
 * Manages the parameters a script line owns and finds lines in parent scripts' tables. Replacing
 * or removing a parameter clears resetPlanned, because the plan was collected from the earlier
 * parameters.
 */
#include "zqscript_lib/scriptline.h"

#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptparamvar.h"

namespace zq {

CScriptLine::~CScriptLine()
{
    for (CScriptParam* param : params)
        delete param;
    delete receiver;
}

void CScriptLine::replaceParam(int32_t index, CScriptParam* param)
{
    // The line takes over the parameter even when the index is out of range, so it is deleted
    // here.
    if (index < 0 || index >= getParamCount()) {
        delete param;
        return;
    }
    delete params[index];
    params[index] = param;
    resetPlanned = false;
}

void CScriptLine::removeLastParam()
{
    if (params.empty())
        return;
    delete params.back();
    params.pop_back();
    resetPlanned = false;
}

void CScriptLine::planReset()
{
    resetPlan.flags.clear();
    resetPlan.others.clear();
    for (CScriptParam* param : params)
        param->collectReset(resetPlan);
    if (receiver)
        receiver->collectReset(resetPlan);
    resetPlanned = true;
}

CScriptLine* CScriptLines::getLineOutside(int32_t index) const
{
    const CScriptLines* table = this;
    while (index < 0) {
        CScript* parent = table->script ? table->script->getParentScript() : nullptr;
        if (!parent)
            return nullptr;
        table = &parent->lines;
        // With 10 lines in the parent, -1 becomes 9, its last line; -12 becomes -2 and the search
        // goes on in the grandparent.
        index += table->count();
    }
    return index < table->count() ? table->lines[index].get() : nullptr;
}

}  // namespace zq
