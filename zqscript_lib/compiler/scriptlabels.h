#pragma once
// CScriptLabels: the names of a script's functions and prototypes with the index of their line,
// and the way back from a line index to its name. Looks into the parent script when a name is
// missing.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "zqgen_lib/diagnostics/lasterror.h"
#include "zqscript_lib/support/scripttablelink.h"

namespace zq {

struct CScriptLabelRow {
    static constexpr int16_t KIND_LABEL = 0;
    static constexpr int16_t KIND_FUNCTION = 1;
    static constexpr int16_t KIND_PROTOTYPE = 2;

    std::string name;
    int32_t line = 0;
    int16_t kind = KIND_LABEL;
};

class CScriptLabels : public CLastError {
public:
    explicit CScriptLabels(const CScriptTableLink* owner) : owner(owner) {}
    CScriptLabels(const CScriptLabels&) = delete;
    CScriptLabels& operator=(const CScriptLabels&) = delete;
    ~CScriptLabels() override = default;

    bool add(const char* name, int32_t line, int16_t kind);
    // Kind 1 or 2: only that kind; kind 0: kinds 0, 1 and 2 in turn. A parent's line k comes
    // back as k - (the parent's number of lines). 0x80000000 when unknown.
    int32_t find(const char* name, int16_t kind) const;
    // The row (as stored, not adjusted) of kinds 0, 1, 2 in turn, also in the parent chain.
    const CScriptLabelRow* findRow(const char* name) const;
    // The lower-case name of the line, "" when it has none (negative: the parent chain's lines).
    const char* getName(int32_t line) const;
    void clear();
    int32_t count() const { return static_cast<int32_t>(rows.size()); }

private:
    const CScriptLabels* parentLabels() const;
    int32_t findOwn(const std::string& lowerName, int16_t kind) const;

    std::vector<CScriptLabelRow> rows;
    std::unordered_map<std::string, int32_t> byName;
    std::unordered_map<int32_t, std::string> byLine;
    const CScriptTableLink* owner;
};

}  // namespace zq
