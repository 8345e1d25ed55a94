// Compiling a variable reference ("units[i].pos.x") into a CScriptParamVar with its access path.

#include <memory>

#include "zqscript_lib/compiler/scriptexpressiontext.h"
#include "zqscript_lib/compiler/scriptsource.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"

namespace zq {

namespace {

struct ReferenceLevel {
    std::string name;
    ScriptTextSpan index;
    bool hasIndex = false;
};

bool addLevel(ReferenceLevel& level, std::vector<ReferenceLevel>& levels)
{
    if (level.name.empty() || (level.name[0] >= '0' && level.name[0] <= '9'))
        return false;
    levels.push_back(std::move(level));
    level = ReferenceLevel();
    return true;
}

// Cuts a reference at the points outside brackets into names, each with at most one index right
// after it. Blanks and tabs outside brackets are dropped; any other character there must be a
// name character or a point, and the brackets must pair (counted wherever they stand). The
// indexes are parts of the text, never looked into here.
bool splitReference(const ScriptTextSpan& text, std::vector<ReferenceLevel>& levels)
{
    ReferenceLevel level;
    bool anything = false;
    for (int32_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '[') {
            const int32_t close = text.closeBracket(k);
            if (close < 0 || level.hasIndex)
                return false;
            level.index = text.sub(k + 1, close);
            level.hasIndex = true;
            anything = true;
            k = close;
        } else if (c == ' ' || c == '\t') {
            continue;
        } else if (c == '.') {
            anything = true;
            if (!addLevel(level, levels))
                return false;
        } else if (scriptIsNameChar(c) && !level.hasIndex) {
            anything = true;
            level.name += c;
        } else {
            return false;
        }
    }
    return anything && addLevel(level, levels);
}

}  // namespace

bool CScriptParamVar::compile(const char* text, CScriptVars* scope, CScript* owner)
{
    if (!text)
        return false;
    const CScriptExpressionText whole(text, nullptr);
    return compile(ScriptTextSpan(whole), scope, owner);
}

bool CScriptParamVar::compile(const ScriptTextSpan& text, CScriptVars* scope, CScript* owner)
{
    if (!scope || !owner)
        return false;
    std::vector<ReferenceLevel> levels;
    if (!splitReference(text, levels))
        return false;

    const int32_t found = scope->find(levels[0].name.c_str(), false);
    if (found == SCRIPT_NONE)
        return false;
    CScriptVar* var = scope->varAt(found);
    CScriptClasses& classes = owner->classes;
    int32_t cls = var ? var->getClassIndex() : SCRIPT_NONE;
    if (!classes.getClass(cls))
        return false;

    // A plain name needs no access path.
    const bool needPath = levels.size() > 1 || levels[0].hasIndex;
    auto path = needPath ? std::make_unique<CScriptParamVarAccessData>() : nullptr;
    int32_t nativeMember = -1;
    for (size_t k = 0; needPath && k < levels.size(); ++k) {
        CScriptParamVarAccessData::Level level;
        path->levels.push_back(level);
        if (levels[k].hasIndex) {
            if (!classes.isArrayClass(cls))
                return false;
            CScriptParamExpression* index = CScriptParamExpression::compile(levels[k].index, owner, scope);
            if (!index || !index->isCompiled()) {
                delete index;
                return false;
            }
            path->levels.back().index = index;
            cls = classes.getElementClassByName(cls);
        }
        if (k + 1 == levels.size())
            break;
        const int32_t member = classes.findMember(cls, levels[k + 1].name.c_str());
        if (member == SCRIPT_NONE)
            return false;
        path->levels.back().member = member;
        const CScriptClassRow* row = classes.getClass(cls);
        const int32_t memberClass = row->members->memberClass(member);
        if (memberClass != SCRIPT_NONE) {
            cls = memberClass;
            continue;
        }
        // A native member ends the path.
        if (k + 2 != levels.size() || levels[k + 1].hasIndex)
            return false;
        nativeMember = member;
        break;
    }

    if (nativeMember >= 0) {
        const CScriptClassRow* row = classes.getClass(cls);
        floatValue = row && row->members && row->members->isFloatMember(nativeMember);
    } else {
        floatValue = classes.isFloatClass(cls);
    }
    stackPosition = found >= CScriptVars::TOP_LEVEL ? found : scope->count() - 1 - found;
    name = levels[0].name;
    delete access;
    access = needPath ? path.release() : nullptr;
    notePath();
    script = owner;
    setSourceText(text.shared());
    return true;
}

}  // namespace zq
