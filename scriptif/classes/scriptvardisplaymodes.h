#pragma once
// CScriptVarDisplayModes: the script class "displaymodes", through which the options menu lists
// the display formats, video modes and refresh rates of the display-mode enumeration, checks and
// looks up modes and applies a new video setting. Formats are numbered as the scripts know them:
// 0 16-bit colour, 1 32-bit colour (the enumeration keeps them the other way round). The members
// "adapters" and "formats" are read-only counts.

#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;
class DisplayModeEnumerator;

class CScriptVarDisplayModes : public CScriptVar {
public:
    enum : int32_t { M_ADAPTERS = 0, M_FORMATS = 1, M_COUNT = 2 };
    // The display-mode command of the game-control channel.
    static constexpr int32_t kDisplayModeCommand = 30;

    int32_t getValue() override { return m_value; }
    bool setValue(int32_t value) override
    {
        m_value = value;
        return true;
    }
    const char* getTypeName() override { return "displayModes"; }
    // Members cannot be written.
    bool setMemberValue(int32_t, int32_t) override { return false; }
    int32_t getMemberValue(int32_t member) override;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
    {
        return new CScriptVarDisplayModes();
    }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method by its full name ("displaymodes.<method>", any case); null for others.
    static ScriptCommandCallback scriptMethod(const char* name);

    // The enumeration's list of a script format (0 16-bit, 1 32-bit); -1 for other formats.
    static int32_t listOfFormat(int32_t format);

private:
    int32_t m_value = 0;
};

}  // namespace zq
