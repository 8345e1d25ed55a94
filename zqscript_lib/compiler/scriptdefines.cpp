// The #define and #vdefine names of a script with their replacement texts.

#include "zqscript_lib/compiler/scriptdefines.h"

#include "zqscript_lib/compiler/scriptsource.h"
#include "zqscript_lib/support/scriptnames.h"

namespace zq {

// Keeps the defines as rows in the order of adding, beside a map from the lower-cased name to the
// newest row. The rows, the map and the set of name lengths belong together, so assignment and
// clear handle all three.
CScriptDefines& CScriptDefines::operator=(const CScriptDefines& other)
{
    if (this != &other) {
        rows = other.rows;
        byName = other.byName;
        otherNameLengths = other.otherNameLengths;
    }
    return *this;
}

void CScriptDefines::add(const char* name, const char* value, int32_t kind)
{
    CScriptDefineRow row;
    row.name = name ? name : "";
    row.value = value ? value : "";
    row.kind = kind;
    rows.push_back(std::move(row));
    // Adding A twice gives rows 0 and 1 and leaves the map at 1; row 0 stays stored and still
    // counts.
    byName[scriptLowerName(name)] = static_cast<int32_t>(rows.size() - 1);
    const std::string written = name ? name : "";
    if (!scriptIsIdentifier(written))
        otherNameLengths.insert(written.size());
}

// The pointer returned leads into the rows of the table that had the name, so a later add or clear
// there can make it invalid.
const CScriptDefineRow* CScriptDefines::find(const char* name) const
{
    const std::string lower = scriptLowerName(name);
    for (const CScriptDefines* table = this; table;) {
        auto it = table->byName.find(lower);
        if (it != table->byName.end())
            return &table->rows[it->second];
        const CScriptTableLink* parent = table->owner ? table->owner->parentTables() : nullptr;
        table = parent ? &parent->defineTable() : nullptr;
    }
    return nullptr;
}

// True only means that find is worth asking. With just "x[1]" added, a length of 4 passes for a
// name that is no identifier, while 5 moves on to the parent.
bool CScriptDefines::mayName(size_t length, bool identifier) const
{
    for (const CScriptDefines* table = this; table;) {
        if (!table->rows.empty() && (identifier || table->otherNameLengths.count(length) != 0))
            return true;
        const CScriptTableLink* parent = table->owner ? table->owner->parentTables() : nullptr;
        table = parent ? &parent->defineTable() : nullptr;
    }
    return false;
}

void CScriptDefines::clear()
{
    rows.clear();
    byName.clear();
    otherNameLengths.clear();
}

}  // namespace zq
