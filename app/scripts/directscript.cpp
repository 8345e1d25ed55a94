// Script text run in the context of another script's running thread.
#include "app/scripts/directscript.h"

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptorigin.h"
#include "zqscript_lib/scriptexecute.h"

namespace zq {

std::vector<std::unique_ptr<CScript>> g_runningScripts;

namespace {

const char* errorText(const CScript& script)
{
    const char* error = script.getError();
    return error ? error : "";
}

}  // namespace

void SetScriptParent(CScriptThread* parentThread, CScript& script)
{
    script.setParentThread(parentThread);
}

bool CompileDirectScript(CScript& script, CScriptThread* parentThread, const char* text)
{
    // Clearing drops the parent link, so the link comes after it.
    script.reset();
    // Text from outside the level (typed lines, key bindings, menu and command-file text): its
    // threads leave the world's thread ids alone.
    script.flags |= kScriptLocalThreadIds;
    SetScriptParent(parentThread, script);
    script.addCodePart(kDirectCodePart, text ? text : "");
    if (script.compile())
        return true;
    dbgLog("%s\n", errorText(script));
    return false;
}

bool RunDirectScript(CScript& script)
{
    if (script.codeParts.empty())
        return true;
    if (script.run(nullptr) != SCRIPT_LINE_ERROR)
        return true;
    dbgLog("%s\n", errorText(script));
    return false;
}

}  // namespace zq
