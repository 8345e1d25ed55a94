// The #define and #vdefine names of a script with their replacement texts.

#include "zqscript_lib/compiler/scriptdefines.h"

#include "zqscript_lib/support/scriptnames.h"

namespace zq {

CScriptDefines& CScriptDefines::operator=(const CScriptDefines& other)
{
    if (this != &other) {
        rows = other.rows;
        byName = other.byName;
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
    byName[scriptLowerName(name)] = static_cast<int32_t>(rows.size() - 1);
}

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

void CScriptDefines::clear()
{
    rows.clear();
    byName.clear();
}

}  // namespace zq
