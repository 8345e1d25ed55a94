// The class table: value classes by name, their members and the variables they make.

#include "zqscript_lib/values/scriptclasses.h"

#include <cstring>

#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvardyn.h"

namespace zq {

CScriptClassMembers& CScriptClassRow::ensureMembers()
{
    if (!members)
        members = std::make_unique<CScriptClassMembers>();
    return *members;
}

const CScriptClasses* CScriptClasses::parentTable() const
{
    CScript* parent = script ? script->getParentScript() : nullptr;
    return parent ? &parent->classes : nullptr;
}

int32_t CScriptClasses::find(const char* name) const
{
    if (!name)
        return SCRIPT_NONE;
    for (const CScriptClasses* table = this; table; table = table->parentTable()) {
        const int32_t own = table->findOwn(name);
        if (own >= 0)
            return table->base + own;
    }
    return SCRIPT_NONE;
}

int32_t CScriptClasses::findOwn(const char* name) const
{
    const auto it = byName.find(scriptLowerName(name));
    return it == byName.end() ? -1 : it->second;
}

void CScriptClasses::indexRows()
{
    byName.clear();
    for (size_t i = 0; i < rows.size(); ++i)
        byName.emplace(scriptLowerName(rows[i]->name.c_str()), static_cast<int32_t>(i));
}

CScriptClassRow* CScriptClasses::getClass(int32_t index) const
{
    if (index == SCRIPT_NONE || index >= indexEnd())
        return nullptr;
    for (const CScriptClasses* table = this; table; table = table->parentTable()) {
        if (index >= table->indexEnd())
            return nullptr;
        if (index >= table->base)
            return table->rows[index - table->base].get();
    }
    return nullptr;
}

const char* CScriptClasses::getName(int32_t index) const
{
    const CScriptClassRow* row = getClass(index);
    return row ? row->name.c_str() : nullptr;
}

int32_t CScriptClasses::getElementClass(int32_t index) const
{
    const CScriptClassRow* row = getClass(index);
    return row ? row->elementClass : SCRIPT_NONE;
}

int32_t CScriptClasses::getElementClassByName(int32_t index) const
{
    const CScriptClassRow* row = getClass(index);
    if (!row || !(row->classFlags & CScriptClassRow::CF_ARRAY) || row->name.size() < 6)
        return SCRIPT_NONE;
    return find(row->name.c_str() + 6);
}

bool CScriptClasses::isArrayClass(int32_t index) const
{
    const CScriptClassRow* row = getClass(index);
    return row && (row->classFlags & CScriptClassRow::CF_ARRAY);
}

bool CScriptClasses::isFloatClass(int32_t index) const
{
    const CScriptClassRow* row = getClass(index);
    return row && (row->classFlags & CScriptClassRow::CF_FLOAT);
}

int32_t CScriptClasses::getMemberCount(int32_t index) const
{
    const CScriptClassRow* row = getClass(index);
    return (row && row->members) ? row->members->count() : 0;
}

int32_t CScriptClasses::findMember(int32_t index, const char* memberName) const
{
    const CScriptClassRow* row = getClass(index);
    if (!row || !row->members)
        return SCRIPT_NONE;
    return row->members->find(memberName);
}

CScriptVar* CScriptClasses::createVar(int32_t index, const char* varName)
{
    CScriptClassRow* row = getClass(index);
    if (!row || !row->factory)
        return nullptr;
    CScriptVar* var = row->factory(varName ? varName : "", this, row, index);
    if (var)
        var->classIndex = index;
    return var;
}

ScriptVarFactory CScriptClasses::getFactory(const char* name) const
{
    const CScriptClassRow* row = getClass(find(name));
    return row ? row->factory : nullptr;
}

int32_t CScriptClasses::relink(int32_t index, const char* name) const
{
    const char* current = getName(index);
    if (current && name && scriptNameEquals(current, name))
        return index;
    return find(name);
}

bool CScriptClasses::addClass(const char* name, ScriptMembersInit membersInit, ScriptVarFactory factory,
                              uint32_t flags)
{
    if (!name || find(name) != SCRIPT_NONE)
        return false;
    auto row = std::make_unique<CScriptClassRow>();
    row->name = name;
    row->factory = factory;
    row->classFlags = flags;
    if (membersInit)
        membersInit(row.get());
    byName.emplace(scriptLowerName(name), static_cast<int32_t>(rows.size()));
    rows.push_back(std::move(row));
    return true;
}

bool CScriptClasses::addArrayClassRow(const char* name, ScriptVarFactory factory, int32_t elementClass)
{
    if (!addClass(name, nullptr, factory, CScriptClassRow::CF_ARRAY))
        return false;
    rows.back()->elementClass = elementClass;
    return true;
}

void CScriptClasses::attachParent(CScript* parent)
{
    if (script && (script->flags & CScript::SF_COMPILED))
        return;
    const CScriptClasses* parentClasses = parent ? &parent->classes : nullptr;
    base = parentClasses ? parentClasses->indexEnd() : 0;
    if (!parentClasses)
        return;
    for (size_t i = 0; i < rows.size();) {
        if (parentClasses->find(rows[i]->name.c_str()) != SCRIPT_NONE)
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    indexRows();
}

bool CScriptClasses::completeClassDefinition()
{
    if (!script)
        return false;
    const CScriptLines& lines = script->lines;
    int32_t classLine = lines.count() - 1;
    while (classLine >= 0 && lines.getLine(classLine)->commandCode != SSC_CLASS)
        --classLine;
    if (classLine < 0)
        return false;
    const auto* nameParam = dynamic_cast<CScriptParamString*>(lines.getLine(classLine)->getParam(0));
    if (!nameParam || find(nameParam->getText()) != SCRIPT_NONE)
        return false;

    std::vector<std::string> memberNames;
    std::vector<int32_t> memberClasses;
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
            std::string member = declared->getText();
            if (!member.empty() && member.front() == '&')
                member.erase(0, 1);
            if (member.size() >= 2 && member.compare(member.size() - 2, 2, "[]") == 0)
                member.resize(member.size() - 2);
            memberNames.push_back(member);
            memberClasses.push_back(memberClass);
        }
    }

    const std::string name = nameParam->getText();
    if (!addClass(name.c_str(), nullptr, CScriptVarDyn::factory, CScriptClassRow::CF_SCRIPT))
        return false;
    rows.back()->ensureMembers().fillDeclared(std::move(memberNames), std::move(memberClasses));
    const int32_t classIndex = indexEnd() - 1;
    if (script->addArrayClass(classIndex, CScriptVarArray::factory)) {
        CScriptClassRow* arrayRow = getClass(find(("array." + name).c_str()));
        if (arrayRow)
            arrayRow->classFlags |= CScriptClassRow::CF_SCRIPT;
    }
    return true;
}

void CScriptClasses::removeScriptClasses()
{
    const size_t before = rows.size();
    while (!rows.empty() && (rows.back()->classFlags & CScriptClassRow::CF_SCRIPT))
        rows.pop_back();
    if (rows.size() != before)
        indexRows();
}

void CScriptClasses::clear()
{
    rows.clear();
    byName.clear();
}

void CScriptClasses::appendNames(std::string& text) const
{
    for (int32_t index = 0; index < indexEnd(); ++index) {
        const char* name = getName(index);
        text += name ? name : "";
        text += '\n';
    }
}

}  // namespace zq
