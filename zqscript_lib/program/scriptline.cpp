// Compiled lines: their operands, reset plan and call parameters, and the line table.

#include "zqscript_lib/program/scriptline.h"

#include <cstring>

#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/support/scriptnames.h"

namespace zq {

// Keeps a compiled line's operands and what is derived from them, and finds lines by index across
// a chain of tables. The line owns its operands and its receiver and deletes them here. The reset
// plan, embedded-line lists and call records are built on first use and hold raw pointers into
// those operands, so each edit of the operand list below ends in operandsChanged(), which marks
// them stale. The getters and resetParams() in the header then run the plan methods again.
CScriptLine::~CScriptLine()
{
    for (CScriptParam* param : params)
        delete param;
    delete receiver;
}

void CScriptLine::replaceParam(int32_t index, CScriptParam* param)
{
    if (index < 0 || index >= getParamCount()) {
        // Ownership passes to the line even when the index is out of range, so the caller must not
        // use or delete the operand afterwards.
        delete param;
        return;
    }
    delete params[index];
    params[index] = param;
    operandsChanged();
}

void CScriptLine::removeLastParam()
{
    if (params.empty())
        return;
    delete params.back();
    params.pop_back();
    operandsChanged();
}

void CScriptLine::planReset()
{
    // The lists are emptied first because a plan made before an operand change may point at
    // deleted operands.
    resetPlan.flags.clear();
    resetPlan.others.clear();
    for (CScriptParam* param : params)
        param->collectReset(resetPlan);
    if (receiver)
        receiver->collectReset(resetPlan);
    embeddedLines.clear();
    const CScriptParam::Visitor collect = [](CScriptParam* param, void* context) {
        const char* type = param->getTypeName();
        // Only embedded lines ("line"; function-call values "pfc" are no calls of the line).
        if (type[0] == 'l' && strcmp(type, "line") == 0)
            static_cast<std::vector<CScriptParam*>*>(context)->push_back(param);
    };
    for (CScriptParam* param : params)
        param->visit(collect, &embeddedLines);
    if (receiver)
        receiver->visit(collect, &embeddedLines);
    embeddedCalls.clear();
    for (CScriptParam* embedded : embeddedLines) {
        if (static_cast<CScriptParamScriptLine*>(embedded)->isFunctionCall())
            embeddedCalls.push_back(embedded);
    }
    // RESET_NOTHING lets resetParams() return at once on later runs.
    resetState = (resetPlan.flags.empty() && resetPlan.others.empty()) ? RESET_NOTHING : RESET_PLANNED;
}

const std::vector<CScriptLine::CallParam>& CScriptLine::planCallParams()
{
    callParams.clear();
    // Operand 0 is followed by three operands per parameter: 7 operands give (7 - 1) / 3 = 2
    // parameters, with classes at 2 and 5 and names at 3 and 6. An empty list gives -1 / 3 = 0, so
    // the loop is skipped.
    const int32_t count = (getParamCount() - 1) / 3;
    for (int32_t k = 0; k < count; ++k) {
        CScriptParam* declared = getParam(3 * k + 3);
        const char* text = "";
        if (declared && strcmp(declared->getTypeName(), "string") == 0) {
            text = static_cast<CScriptParamString*>(declared)->getText();
            text = text ? text : "";
        }
        CallParam param;
        // A declaration "&list[]" becomes the name "list" with byReference set.
        param.byReference = text[0] == '&';
        if (param.byReference)
            ++text;
        param.name = text;
        const size_t length = param.name.size();
        if (length >= 2 && param.name[length - 2] == '[' && param.name[length - 1] == ']')
            param.name.resize(length - 2);
        // The strict comparison leaves at least one zero byte after the name in paddedName.
        if (!param.name.empty() && param.name[0] != '_' && param.name.size() < CScriptVars::SHORT_NAME) {
            param.shortName = true;
            memcpy(param.paddedName, param.name.c_str(), param.name.size());
        }
        param.classOperand = getParam(3 * k + 2);
        if (auto* literal = dynamic_cast<CScriptParamValue*>(param.classOperand)) {
            param.classKnown = true;
            param.classIndex = literal->getValue();
        }
        callParams.push_back(std::move(param));
    }
    callParamNamesDistinct = true;
    for (size_t a = 0; a < callParams.size() && callParamNamesDistinct; ++a) {
        for (size_t b = a + 1; b < callParams.size(); ++b) {
            if (scriptNameEquals(callParams[a].name.c_str(), callParams[b].name.c_str())) {
                callParamNamesDistinct = false;
                break;
            }
        }
    }
    callParamsKnown = true;
    return callParams;
}

const std::vector<CScriptLine::CallArg>& CScriptLine::planCallArgVars()
{
    // Every operand gets an entry, even one that is neither variable nor literal, so positions
    // here match operand indexes.
    callArgVars.clear();
    for (CScriptParam* param : params) {
        CallArg arg;
        arg.var = dynamic_cast<CScriptParamVar*>(param);
        if (auto* literal = dynamic_cast<CScriptParamValue*>(param)) {
            arg.literal = true;
            arg.literalFloat = literal->isFloat();
            if (arg.literalFloat)
                arg.literalFloatValue = literal->getFloatValue();
            else
                arg.literalInt = literal->getValue();
        }
        callArgVars.push_back(arg);
    }
    callArgVarsKnown = true;
    return callArgVars;
}

CScriptLine* CScriptLines::getLineOutside(int32_t index) const
{
    const CScriptLines* table = this;
    // Each step up adds the parent's line count: with 10 lines in the parent, -1 becomes 9, while
    // -12 becomes -2 and moves on to the next parent.
    while (index < 0) {
        const CScriptTableLink* parent = table->owner ? table->owner->parentTables() : nullptr;
        if (!parent)
            return nullptr;
        table = &parent->lineTable();
        index += table->count();
    }
    // An index past the end of the table reached gives null; a non-negative one skips the loop and
    // is checked against this table alone.
    return index < table->count() ? table->lines[index].get() : nullptr;
}

}  // namespace zq
