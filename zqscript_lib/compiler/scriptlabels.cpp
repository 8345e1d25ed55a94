// The names of a script's functions and prototypes with their line indexes.

#include "zqscript_lib/compiler/scriptlabels.h"

#include "zqscript_lib/support/scriptnames.h"

namespace zq {

namespace {

// Keeps one row per added name, an index from kind plus lower-case name to the row, and one from a
// line to its name. The first key character holds the kind, so a prototype and a function of the
// same name stand side by side. Searches go from the script's own table up through its parents,
// whose lines come back as negative numbers that getName turns back.
std::string keyOf(int16_t kind, const std::string& lowerName)
{
    std::string key(1, static_cast<char>(10 + kind));
    key += lowerName;
    return key;
}

}  // namespace

const CScriptLabels* CScriptLabels::parentLabels() const
{
    const CScriptTableLink* parent = owner ? owner->parentTables() : nullptr;
    return parent ? &parent->labelTable() : nullptr;
}

bool CScriptLabels::add(const char* name, int32_t line, int16_t kind)
{
    const std::string lower = scriptLowerName(name);
    rows.push_back(CScriptLabelRow{name ? name : "", line, kind});
    // A second add of the same name and kind points the key at the newer row; the older row stays
    // and still counts in count().
    byName[keyOf(kind, lower)] = static_cast<int32_t>(rows.size() - 1);
    byLine[line] = lower;
    return true;
}

int32_t CScriptLabels::findOwn(const std::string& lowerName, int16_t kind) const
{
    auto it = byName.find(keyOf(kind, lowerName));
    return it == byName.end() ? -1 : it->second;
}

int32_t CScriptLabels::find(const char* name, int16_t kind) const
{
    const std::string lower = scriptLowerName(name);
    int32_t offset = 0;
    for (const CScriptLabels* table = this; table; table = table->parentLabels()) {
        for (int16_t k = (kind == 0 ? 0 : kind); k <= (kind == 0 ? 2 : kind); ++k) {
            const int32_t row = table->findOwn(lower, k);
            if (row >= 0)
                return table->rows[row].line + offset;
        }
        const CScriptLabels* parent = table->parentLabels();
        if (parent)
            offset -= parent->owner->lineTableCount();
    }
    return static_cast<int32_t>(0x80000000u);
}

const CScriptLabelRow* CScriptLabels::findRow(const char* name) const
{
    const std::string lower = scriptLowerName(name);
    for (const CScriptLabels* table = this; table; table = table->parentLabels()) {
        for (int16_t k = 0; k <= 2; ++k) {
            const int32_t row = table->findOwn(lower, k);
            if (row >= 0)
                return &table->rows[row];
        }
    }
    return nullptr;
}

const char* CScriptLabels::getName(int32_t line) const
{
    const CScriptLabels* table = this;
    // Undoes the offset of find: -7 plus the parent's 10 lines gives 3 again.
    while (line < 0) {
        table = table->parentLabels();
        if (!table)
            return "";
        line += table->owner->lineTableCount();
    }
    auto it = table->byLine.find(line);
    return it == table->byLine.end() ? "" : it->second.c_str();
}

void CScriptLabels::clear()
{
    rows.clear();
    byName.clear();
    byLine.clear();
}

}  // namespace zq
