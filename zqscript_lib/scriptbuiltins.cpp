// The built-in commands of every engine: "print", "pfunc", "dump" and "setMaxExecutionMs".

#include <cstdio>
#include <cstring>
#include <string>

#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/text/string.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scripthandles.h"

namespace zq {

namespace {

// Null until an application installs a hook; from then on print hands over its text in addition to
// writing it to stdout.
ScriptPrintHook g_printHook = nullptr;

// Game-control requests travel on channel 0 of the message bus.
constexpr int16_t kGameControlChannel = 0;
// The command number is the first field of the payload; a string handle follows it for a dump, a
// float for the budget.
constexpr int32_t kGameControlDump = 51;
constexpr int32_t kGameControlSetGameScriptBudget = 50;

// Decides whether print treats an argument as text. The parameter's own type name is tried first;
// failing that, the class of its variable is looked up by name in the script's class table.
// Without a variable or a script the answer is false, so the argument is printed as a number.
bool isStringArgument(CScriptParam* param, CScript* script)
{
    if (strcmp(param->getTypeName(), "string") == 0)
        return true;
    CScriptVar* var = param->getVar();
    if (!var)
        return false;
    // The class that counts is that of the variable a reference leads to, not that of the
    // reference itself.
    var = var->getReferencedVar();
    const char* className = (var && script) ? script->classes.getName(var->getClassIndex()) : nullptr;
    return className && strcmp(className, "string") == 0;
}

// A backslash followed by n or r becomes a line end or a carriage return.
std::string expandLineEscapes(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        // A backslash at the very end of the text is followed by the terminator, so it matches
        // neither letter and is copied as it is. Other pairs keep their backslash too: only n and
        // r are replaced.
        if (p[0] == '\\' && (p[1] == 'n' || p[1] == 'r')) {
            out += p[1] == 'n' ? '\n' : '\r';
            ++p;
            continue;
        }
        out += *p;
    }
    return out;
}

// The text of a number as print writes it: an integer or three decimals, each with a space.
std::string numberText(CScriptParam* param)
{
    // The longest float text has a sign, 39 digits, the point, three decimals and the space, 45
    // characters, so 64 bytes hold it. 1.5 gives "1.500 " and 7 gives "7 ".
    char text[64];
    if (param->isFloat())
        std::snprintf(text, sizeof text, "%0.3f ", static_cast<double>(param->getFloatValue()));
    else
        std::snprintf(text, sizeof text, "%d ", param->getValue());
    return text;
}

}  // namespace

void setScriptPrintHook(ScriptPrintHook hook)
{
    g_printHook = hook;
}

// The whole text is collected before any of it goes out, so a string argument whose handle cannot
// be resolved fails the command with nothing printed. The result is the number of arguments: "a"
// and 5 print "a5 " and give 2.
bool scriptCmdPrint(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    switch (op) {
    case SCRIPT_OP_HELP:
        scriptSetHelpText("(...)");
        return true;
    case SCRIPT_OP_CHECK:
        return true;
    case SCRIPT_OP_RUN:
        break;
    default:
        return false;
    }
    const int32_t count = call->getParamCount();
    std::string printed;
    for (int32_t i = 0; i < count; ++i) {
        CScriptParam* param = call->getParam(i);
        if (isStringArgument(param, script)) {
            const char* text = nullptr;
            if (!scriptTextOfValue(param->getValue(), &text))
                return false;
            printed += expandLineEscapes(text ? text : "");
        } else {
            printed += numberText(param);
        }
    }
    std::fputs(printed.c_str(), stdout);
    if (g_printHook && !printed.empty())
        g_printHook(printed.c_str());
    call->setResult(count);
    return true;
}

// The work lies in the check, which admits just one parameter, a function call. At run time that
// parameter is not read: the result is the lineIndex of the current thread, and without a current
// thread the command fails.
bool scriptCmdPfunc(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    switch (op) {
    case SCRIPT_OP_HELP:
        scriptSetHelpText("(@pfc())");
        return true;
    case SCRIPT_OP_CHECK: {
        if (!scriptCheckParams("pfc", call, 1, script ? &script->classes : nullptr,
                               script ? script->compileVars : nullptr))
            return false;
        // The cast gives null for a parameter that is not an embedded script line, so passing the
        // "pfc" type check alone is not enough.
        auto* lineParam = dynamic_cast<CScriptParamScriptLine*>(call->getParam(0));
        if (!lineParam || !lineParam->isFunctionCall()) {
            call->setError("pfunc expects a call to a function as parameter...");
            return false;
        }
        return true;
    }
    case SCRIPT_OP_RUN: {
        CScriptThread* thread = CScriptThread::current();
        if (!thread)
            return false;
        call->setResult(thread->lineIndex);
        return true;
    }
    default:
        return false;
    }
}

// Asks the application for a text and stores it in the script's string variable. A handle to the
// empty local string goes out with the message, the handler fills that string during the send, and
// the variable then receives the text through a second handle.
bool scriptCmdDump(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    switch (op) {
    case SCRIPT_OP_HELP:
        scriptSetHelpText("(&str)");
        return true;
    case SCRIPT_OP_CHECK:
        return scriptCheckParams("string&", call, 1, script ? &script->classes : nullptr,
                                 script ? script->compileVars : nullptr);
    case SCRIPT_OP_RUN:
        break;
    default:
        return false;
    }
    CScriptVar* var = call->getParam(0) ? call->getParam(0)->getVar() : nullptr;
    if (!var)
        return false;
    var = var->getReferencedVar();
    _string dumpText;
    // The text travels to the application's handler as a handle.
    const uint32_t handle = scriptHandles().add(SHK_STRING, &dumpText);
    _datastream payload(8);
    payload << kGameControlDump << handle;
    _message::getInstance().send(kGameControlChannel, payload);
    // The handle was made from the address of a local string, so it is withdrawn as soon as the
    // send returns; a handler can use it only during the call.
    scriptHandles().remove(handle);
    // The text travels as a handle of its own for the variable to copy.
    const char* text = dumpText.text();
    const uint32_t textHandle = scriptHandles().addText(&text);
    var->setValue(static_cast<int32_t>(textHandle));
    scriptHandles().remove(textHandle);
    call->setResult(0);
    return true;
}

bool scriptCmdSetMaxExecutionMs(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    switch (op) {
    case SCRIPT_OP_HELP:
        scriptSetHelpText("()");
        return true;
    case SCRIPT_OP_CHECK:
        return scriptCheckParams("*", call, 1, script ? &script->classes : nullptr,
                                 script ? script->compileVars : nullptr);
    case SCRIPT_OP_RUN:
        break;
    default:
        return false;
    }
    CScriptParam* param = call->getParam(0);
    if (!param)
        return false;
    // An integer argument is converted so that the payload carries a float either way: 5 and 5.0
    // make the same message.
    const float budget = param->isFloat() ? param->getFloatValue() : static_cast<float>(param->getValue());
    _datastream payload(8);
    payload << kGameControlSetGameScriptBudget << budget;
    // Posted, not sent at once, because no answer is needed; the script's own timeBudgetMs is not
    // touched here.
    _message::getInstance().post(kGameControlChannel, payload);
    return true;
}

}  // namespace zq
