/*
 * Keeps variables as one stack of named entries, with a second list holding the positions of the
 * block markers among them. That list must stay ascending and in step with the entries, since
 * scoped searches and block popping index through it. An entry that leaves the stack gives its
 * variable up through release, not delete, because references may still count it.
 */
#include "zqscript_lib/scriptvars.h"

#include <cstring>

#include "zqscript_lib/scriptnames.h"

namespace zq {

namespace {
constexpr const char* kFunctionBlockName = "__funcblockbegin";
}

CScriptVars::~CScriptVars()
{
    clear();
}

bool CScriptVars::isMarker(CScriptVar* var)
{
    return var && strcmp(var->getTypeName(), "block") == 0;
}

int32_t CScriptVars::find(const char* name, bool innermost) const
{
    if (!name)
        return SCRIPT_NONE;
    // With markers at 3 and 7 and ten entries, an innermost search tries only 9 and 8; otherwise
    // it goes from 9 down to 0, so the newest match wins.
    const int32_t stop = (innermost && !markers.empty()) ? markers.back() : -1;
    for (int32_t p = count() - 1; p > stop; --p) {
        if (!scriptNameEquals(entries[p].name.c_str(), name))
            continue;
        // Entries below the first marker are reported with TOP_LEVEL added; removeAt and replaceAt
        // pass positions through decode before indexing.
        if (markers.empty() || p < markers.front())
            return p + TOP_LEVEL;
        return p;
    }
    return SCRIPT_NONE;
}

bool CScriptVars::add(const char* name, CScriptVar* var, bool allowDuplicate)
{
    if (!var || entries.size() >= MAX_ENTRIES)
        return false;
    if (!allowDuplicate && find(name, true) != SCRIPT_NONE)
        return false;
    // Recorded before the push, so count() is the index the marker is about to take.
    if (isMarker(var))
        markers.push_back(count());
    entries.push_back(Entry{name ? name : "", var});
    return true;
}

bool CScriptVars::removeAt(int32_t position)
{
    const int32_t p = decode(position);
    if (p < 0)
        return false;
    CScriptVar* var = entries[p].var;
    entries.erase(entries.begin() + p);
    for (size_t i = 0; i < markers.size();) {
        if (markers[i] == p) {
            markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Markers above the gap slide down: removing position 4 turns markers 3 and 7 into 3 and
        // 6.
        if (markers[i] > p)
            --markers[i];
        ++i;
    }
    var->release();
    return true;
}

bool CScriptVars::remove(const char* name)
{
    return removeAt(find(name, false));
}

int32_t CScriptVars::popBlock()
{
    if (markers.empty()) {
        clear();
        return -1;
    }
    const int32_t markerPos = markers.back();
    markers.pop_back();
    CScriptVar* marker = entries[markerPos].var;
    // Read before the loop, which releases the marker too: with it at 7 and ten entries, 9, 8 and
    // 7 go.
    const int32_t value = marker->getValue();
    while (count() > markerPos) {
        CScriptVar* var = entries.back().var;
        entries.pop_back();
        var->release();
    }
    return value;
}

CScriptVar* CScriptVars::innermostBlock() const
{
    return markers.empty() ? nullptr : entries[markers.back()].var;
}

CScriptVar* CScriptVars::innermostFunctionBlock() const
{
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        if (entries[*it].name == kFunctionBlockName)
            return entries[*it].var;
    }
    return nullptr;
}

bool CScriptVars::innermostIsLoop() const
{
    const CScriptVar* block = innermostBlock();
    return block && (block->varFlags & CScriptVar::VF_BLOCK_LOOP);
}

bool CScriptVars::replaceAt(int32_t position, CScriptVar* var)
{
    const int32_t p = decode(position);
    if (p < 0 || !var)
        return false;
    CScriptVar* old = entries[p].var;
    entries[p].var = var;
    old->release();
    return true;
}

void CScriptVars::clear()
{
    // Release from the top, so that references go before the variables they point at.
    while (!entries.empty()) {
        CScriptVar* var = entries.back().var;
        entries.pop_back();
        var->release();
    }
    markers.clear();
}

}  // namespace zq
