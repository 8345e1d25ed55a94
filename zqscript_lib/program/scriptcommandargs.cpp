// Helpers shared by the commands of the built-in value types: argument checks, texts, formats.

#include "zqscript_lib/program/scriptcommandargs.h"

#include <cstring>
#include <vector>

#include "zqgen_lib/text/safeformat.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/support/scripttablelink.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

namespace {

// Sits between a command's callback and the raw script call. A callback first sends its op and
// accepted type lists through the prologue, which settles help and check requests itself and lets
// a run go on. The running command then reads its arguments as texts or variables, or has them
// formatted in one go, and may give back a text through a result object that owns one handle. The
// word count of a type list picks the list a call is checked against; a null or empty list counts
// as zero words.
int32_t wordCount(const char* typeList)
{
    if (!typeList || !*typeList)
        return 0;
    int32_t count = 1;
    for (const char* p = typeList; *p; ++p)
        count += *p == ',';
    return count;
}

}  // namespace

int scriptCommandPrologueOther(const char* help, std::initializer_list<const char*> typeLists, CScript* script,
                               CScriptLine* call, int16_t op)
{
    switch (op) {
    case SCRIPT_OP_HELP:
        if (!help)
            return -1;
        scriptSetHelpText(help);
        return 0;
    case SCRIPT_OP_CHECK: {
        if (typeLists.size() == 0)
            return 0;
        // Without a table link the scope stays null, and scriptCheckParams then checks the
        // argument count but no types.
        const CScriptTableLink* tables = scriptTableLink(script);
        const CScriptClasses* classes = tables ? &tables->classTable() : nullptr;
        CScriptVars* scope = tables ? tables->compileScope() : nullptr;
        const char* first = *typeLists.begin();
        for (const char* list : typeLists) {
            // The count alone picks the list, and the first list of that length decides. With
            // "int" and "int,string", a call with two arguments is checked against the second; ""
            // has zero words and fits a call without arguments.
            if (wordCount(list) == call->getParamCount())
                return scriptCheckParams(list, call, wordCount(list), classes, scope) ? 0 : -1;
        }
        // No list has the call's count: report against the first one.
        scriptCheckParams(first, call, wordCount(first), classes, scope);
        return -1;
    }
    case SCRIPT_OP_RUN:
        return 1;
    default:
        return -1;
    }
}

// A null parameter, a value without a text and a null text all end as "", so callers need no null
// check.
const char* scriptParamText(CScriptParam* param)
{
    const char* text = nullptr;
    if (!param || !scriptTextOfValue(param->getValue(), &text) || !text)
        return "";
    return text;
}

CScriptVar* scriptParamVar(CScriptParam* param)
{
    CScriptVar* var = param ? param->getVar() : nullptr;
    return var ? var->getReferencedVar() : nullptr;
}

namespace {

// The type name is asked first; failing that, the variable at the end of the parameter's
// references decides.
bool isTextLeaf(CScriptParam* param)
{
    if (strcmp(param->getTypeName(), "string") == 0)
        return true;
    CScriptVar* var = scriptParamVar(param);
    return var && var->isString();
}

struct LeafCount {
    int32_t leaves = 0;
    bool text = false;
};

// Counts the operands of an expression that are no expression themselves.
void countLeaf(CScriptParam* param, void* context)
{
    if (strcmp(param->getTypeName(), "expression") == 0)
        return;
    auto* count = static_cast<LeafCount*>(context);
    ++count->leaves;
    // Each operand overwrites this, so it means something only when exactly one leaf was counted.
    count->text = isTextLeaf(param);
}

}  // namespace

bool scriptParamIsText(CScriptParam* param)
{
    if (!param)
        return false;
    if (isTextLeaf(param))
        return true;
    if (strcmp(param->getTypeName(), "expression") != 0)
        return false;
    // An expression that is nothing but one text operand.
    LeafCount count;
    param->visit(countLeaf, &count);
    return count.leaves == 1 && count.text;
}

CScriptResultText::~CScriptResultText()
{
    // The handle table was given the address of the text member, so the entry must go before this
    // object does. Handle 0 means that nothing was registered.
    if (handle)
        scriptHandles().remove(handle);
}

int32_t CScriptResultText::set(const std::string& value)
{
    storage = value;
    // Assigning to storage can move its buffer, so the pointer is taken anew each time. The handle
    // is registered once, with the address of this pointer, and later calls return the same
    // handle.
    text = storage.c_str();
    if (!handle)
        handle = scriptHandles().addText(&text);
    return static_cast<int32_t>(handle);
}

int32_t CScriptResultText::setNone()
{
    // The handle stays registered for the next set(); only the pointer is emptied.
    text = nullptr;
    return 0;
}

bool scriptFormatParams(const char* format, CScriptLine* call, int32_t first, std::string& out)
{
    std::vector<SafeFormatArg> args;
    for (int32_t i = first; i < call->getParamCount(); ++i) {
        CScriptParam* param = call->getParam(i);
        if (scriptParamIsText(param)) {
            const char* text = nullptr;
            if (!scriptTextOfValue(param->getValue(), &text))
                return false;
            args.push_back(SafeFormatArg::ofText(text));
        } else if (param->isFloat()) {
            args.push_back(SafeFormatArg::ofFloat(static_cast<double>(param->getFloatValue())));
        } else {
            const int32_t value = param->getValue();
            const char* text = nullptr;
            // An integer may also be the handle of a text, so both readings are passed on and the
            // choice is left to the formatter.
            if (scriptHandles().findText(static_cast<uint32_t>(value), &text))
                args.push_back(SafeFormatArg::ofIntOrText(value, text));
            else
                args.push_back(SafeFormatArg::ofInt(value));
        }
    }
    std::string error;
    if (!safeFormat(format, args.data(), args.size(), out, error)) {
        call->setError("%s...", error.c_str());
        return false;
    }
    return true;
}

}  // namespace zq
