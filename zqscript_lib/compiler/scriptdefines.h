#pragma once
// CScriptDefines: the #define and #vdefine names of a script with their replacement texts.
// Adding never checks: a second row of the same name hides the first. Looks into the parent
// script's working table when a name is missing.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zqgen_lib/text/string.h"
#include "zqscript_lib/support/scripttablelink.h"

namespace zq {

struct CScriptDefineRow {
    static constexpr int32_t KIND_DEFINE = 1;
    static constexpr int32_t KIND_VDEFINE = 2;

    _string name;
    _string value;
    int32_t kind = 0;
};

class CScriptDefines {
public:
    explicit CScriptDefines(const CScriptTableLink* owner) : owner(owner) {}
    CScriptDefines(const CScriptDefines& other) = default;
    // Copies the rows and the map; the owner stays.
    CScriptDefines& operator=(const CScriptDefines& other);
    virtual ~CScriptDefines() = default;

    void add(const char* name, const char* value, int32_t kind);
    const CScriptDefineRow* find(const char* name) const;
    // False when no define of the chain can have a name of this length (identifier: whether the
    // name asked for is one), so that find need not be asked.
    bool mayName(size_t length, bool identifier) const;
    void clear();
    int32_t count() const { return static_cast<int32_t>(rows.size()); }

private:
    std::vector<CScriptDefineRow> rows;
    std::unordered_map<std::string, int32_t> byName;
    // The lengths of the names that are no identifiers ("#define x[1] 2" is allowed).
    std::unordered_set<size_t> otherNameLengths;
    const CScriptTableLink* owner;
};

}  // namespace zq
