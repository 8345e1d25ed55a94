// The class table: value classes by name, their members and the variables they make.

#include "zqscript_lib/values/scriptclasses.h"

#include <algorithm>
#include <cstring>

#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/support/scripttablelink.h"

namespace zq {

// Keeps value classes in rows and chains each table to its parent, so that one run of indexes
// covers both: the parent's rows come first, and this table's own start at base. Names are looked
// up without regard to case through byName, which holds positions within rows and must be rebuilt
// whenever those shift. Lookups start here and walk up through the owner's parent link, and
// createVar turns an index into a variable through the row's factory. Changes to rows or base are
// reported to the owner.
CScriptClassMembers& CScriptClassRow::ensureMembers()
{
    if (!members)
        members = std::make_unique<CScriptClassMembers>();
    return *members;
}

const CScriptClasses* CScriptClasses::parentTable() const
{
    const CScriptTableLink* parent = owner ? owner->parentTables() : nullptr;
    return parent ? &parent->classTable() : nullptr;
}

int32_t CScriptClasses::find(const char* name) const
{
    if (!name)
        return SCRIPT_NONE;
    // The own position becomes a chain-wide index by adding the base of the table that holds it:
    // with base 10, own row 3 gives 13.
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

void CScriptClasses::changed()
{
    if (owner)
        owner->tablesChanged();
}

// Where two rows have the same lowercased name, emplace keeps the first.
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
    // With base 10 and four own rows, index 12 is rows[2] here, while 7 falls below base and is
    // sought in the parent.
    for (const CScriptClasses* table = this; table; table = table->parentTable()) {
        // The base is set only when attaching, so a parent that has since shrunk can leave indexes
        // below it that no row fills.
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

// Looks up the name's text after its first six characters, rather than reading the stored
// elementClass.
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
    // The factory gets the table the call was made on, even when the row belongs to a parent, so
    // the index stays valid for it.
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

// Keeps the index if it still carries that name, and otherwise searches again; a null name gives
// SCRIPT_NONE.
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
    // A name already held by a parent is refused too, not just one in this table.
    if (!name || find(name) != SCRIPT_NONE)
        return false;
    auto row = std::make_unique<CScriptClassRow>();
    row->name = name;
    row->factory = factory;
    row->classFlags = flags;
    if (membersInit)
        membersInit(row.get());
    // Must run before the push, while rows.size() is still the new row's position.
    byName.emplace(scriptLowerName(name), static_cast<int32_t>(rows.size()));
    rows.push_back(std::move(row));
    changed();
    return true;
}

bool CScriptClasses::addArrayClassRow(const char* name, ScriptVarFactory factory, int32_t elementClass)
{
    if (!addClass(name, nullptr, factory, CScriptClassRow::CF_ARRAY))
        return false;
    rows.back()->elementClass = elementClass;
    // addClass has already reported the row, but before its element class was set.
    changed();
    return true;
}

void CScriptClasses::attachParent(const CScriptTableLink* parent)
{
    // What an earlier parent shadowed is the table's own again first.
    for (auto& [place, row] : shadowed)
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(place, rows.size())), std::move(row));
    shadowed.clear();
    const CScriptClasses* parentClasses = parent ? &parent->classTable() : nullptr;
    base = parentClasses ? parentClasses->indexEnd() : 0;
    changed();
    if (parentClasses) {
        size_t place = 0;
        // place advances on every row, i only on kept ones. With A, B, C and a parent holding A
        // and C, the places saved are 0 and 2.
        for (size_t i = 0; i < rows.size(); ++place) {
            if (parentClasses->find(rows[i]->name.c_str()) != SCRIPT_NONE) {
                shadowed.emplace_back(place, std::move(rows[i]));
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    indexRows();
}

void CScriptClasses::removeScriptClasses()
{
    const size_t before = rows.size();
    // Stops at the last row without CF_SCRIPT, so script rows before it stay and the remaining
    // indexes don't move.
    while (!rows.empty() && (rows.back()->classFlags & CScriptClassRow::CF_SCRIPT))
        rows.pop_back();
    if (rows.size() != before) {
        indexRows();
        changed();
    }
}

void CScriptClasses::clear()
{
    rows.clear();
    shadowed.clear();
    byName.clear();
    changed();
}

void CScriptClasses::appendNames(std::string& text) const
{
    for (int32_t index = 0; index < indexEnd(); ++index) {
        const char* name = getName(index);
        // An index without a row still gets an empty line, so line positions match indexes.
        text += name ? name : "";
        text += '\n';
    }
}

}  // namespace zq
