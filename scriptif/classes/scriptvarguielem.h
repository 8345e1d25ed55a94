#pragma once
// CScriptVarGuiElement: the script class "guielem", a handle on one widget of the GUI manager by
// its widget id. A variable whose widget is gone behaves as one that holds none.

#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;
class Widget;

class CScriptVarGuiElement : public CScriptVar {
public:
    enum : int32_t { M_SIZEX = 0, M_SIZEY = 1, M_POSX = 2, M_POSY = 3, M_FONT = 4, M_COUNT = 5 };

    const char* getTypeName() override { return "guielem"; }
    // The widget id while the widget lives, else 0.
    int32_t getValue() override;
    // 0 empties the variable; any other value must be the id of a live widget, else the
    // assignment fails.
    bool setValue(int32_t value) override;
    // The float members read the widget's laid-out width, height, x and y (0.0 without widget)
    // and cannot be written.
    float getMemberFloatValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    // "font" reads the name of the widget's font (0 when it has none); writing a GUI font's name
    // gives the widget that font's settings.
    int32_t getMemberValue(int32_t member) override;
    bool setMemberValue(int32_t member, int32_t value) override;

    // The live widget, or null.
    Widget* widget() const;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t)
    {
        return new CScriptVarGuiElement();
    }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method ("guielem.<method>") or of a guielem:: function by its full name;
    // null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);

private:
    int32_t m_widgetId = 0;
    CScriptResultText m_fontName;
};

}  // namespace zq
