// Class definitions in script text: the class a closing "class" block declares, with its members.

#include <string>
#include <vector>

#include "zqscript_lib/compiler/scriptcompiler.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvardyn.h"

namespace zq {

// Scans back from the end of the script's lines to the newest class line, reads the variable
// definitions behind it up to the first block close, then registers the class and after it the
// array class. The name is looked up before anything is added, so a name already taken leaves the
// class table unchanged.
bool scriptCompleteClassDefinition(CScript* script)
{
    if (!script)
        return false;
    CScriptClasses& classes = script->classes;
    const CScriptLines& lines = script->lines;
    int32_t classLine = lines.count() - 1;
    while (classLine >= 0 && lines.getLine(classLine)->commandCode != SSC_CLASS)
        --classLine;
    if (classLine < 0)
        return false;
    const auto* nameParam = dynamic_cast<CScriptParamString*>(lines.getLine(classLine)->getParam(0));
    if (!nameParam || classes.find(nameParam->getText()) != SCRIPT_NONE)
        return false;

    std::vector<std::string> memberNames;
    std::vector<int32_t> memberClasses;
    // Starts two lines behind the class line, so the line directly after it is never read as a
    // member. A definition "int a, b" carries the type name, the class index, "a" and "b", which
    // gives two members of the same class.
    for (int32_t i = classLine + 2; i < lines.count(); ++i) {
        const CScriptLine* line = lines.getLine(i);
        if (line->commandCode == SSC_BLOCKCLOSE)
            break;
        if (line->commandCode != SSC_VARDEF)
            continue;
        const int32_t memberClass = line->getParam(1) ? line->getParam(1)->getValue() : SCRIPT_NONE;
        for (int32_t k = 2; k < line->getParamCount(); ++k) {
            const auto* declared = dynamic_cast<CScriptParamString*>(line->getParam(k));
            if (!declared)
                continue;
            memberNames.push_back(scriptBareVarName(declared->getText()));
            memberClasses.push_back(memberClass);
        }
    }

    const std::string name = nameParam->getText();
    if (!classes.addClass(name.c_str(), nullptr, CScriptVarDyn::factory, CScriptClassRow::CF_SCRIPT))
        return false;
    // The class just added is the last row, so its index has to be taken before addArrayClass adds
    // another.
    const int32_t classIndex = classes.indexEnd() - 1;
    classes.getClass(classIndex)->ensureMembers().fillDeclared(std::move(memberNames), std::move(memberClasses));
    if (script->addArrayClass(classIndex, CScriptVarArray::factory)) {
        CScriptClassRow* arrayRow = classes.getClass(classes.find(("array." + name).c_str()));
        if (arrayRow)
            arrayRow->classFlags |= CScriptClassRow::CF_SCRIPT;
    }
    return true;
}

}  // namespace zq
