#pragma once
// What a registered script name gets when the game has no callback or class for it: a function
// that accepts any arguments, gives no help text and fails its line when it runs, and a class
// without members.

#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScript;
class CScriptClasses;
class CScriptLine;
struct CScriptClassRow;

// The line's error text of a stand-in that runs ("%s" is the function's name).
inline constexpr const char* kNotBuiltYetText = "%s: not part of this build yet";

// Check: any arguments; run: fails the line with kNotBuiltYetText; help: true, the help text stays.
bool scriptCmdNotBuiltYet(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op);

// A variable of a class that has no members and no value of its own yet.
class CScriptVarStandIn : public CScriptVar {
public:
    explicit CScriptVarStandIn(const char* typeName) : typeName(typeName) {}
    const char* getTypeName() override { return typeName; }

    static CScriptVar* factory(const char* varName, CScriptClasses* classes, CScriptClassRow* row, int32_t classIndex);

private:
    const char* typeName;
};

}  // namespace zq
