#pragma once
// A test command "record(value)" that keeps every value a script hands it, as an integer and as a
// float, and a helper that compiles and runs a script text in an engine.

#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct ScriptRecord {
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<bool> isFloat;

    void clear()
    {
        ints.clear();
        floats.clear();
        isFloat.clear();
    }
};

inline ScriptRecord& scriptRecord()
{
    static ScriptRecord record;
    return record;
}

inline bool cmdRecord(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(value)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptParam* param = call->getParam(0);
    scriptRecord().ints.push_back(param->getValue());
    scriptRecord().floats.push_back(param->getFloatValue());
    scriptRecord().isFloat.push_back(param->isFloat());
    return true;
}

// Adds "record" to the engine (once).
inline void addRecordCommand(CScript& script)
{
    if (script.commands.find("record") == SCRIPT_NONE)
        script.commands.add("record", cmdRecord, false);
}

// Compiles and runs the text from its start; false on a compile or run error (the engine's last
// error says which).
inline bool runScriptText(CScript& script, const char* text)
{
    addRecordCommand(script);
    script.reset();
    script.addCodePart("<direct>", text);
    return script.compile() && script.run(nullptr) != SCRIPT_LINE_ERROR;
}

}  // namespace zq
