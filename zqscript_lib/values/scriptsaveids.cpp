// Identities of variables in save records, so that references find their targets again.

#include "zqscript_lib/values/scriptsaveids.h"

namespace zq {

namespace {

struct SaveIds {
    int depth = 0;
    uint32_t next = 1;
    std::unordered_map<const CScriptVar*, uint32_t> ids;
};

SaveIds& saveIds()
{
    static SaveIds state;
    return state;
}

}  // namespace

CScriptSaveSession::CScriptSaveSession()
{
    ++saveIds().depth;
}

CScriptSaveSession::~CScriptSaveSession()
{
    SaveIds& state = saveIds();
    if (--state.depth > 0)
        return;
    state.ids.clear();
    state.next = 1;
}

uint32_t scriptSaveId(const CScriptVar* var)
{
    SaveIds& state = saveIds();
    if (!var || state.depth <= 0)
        return 0;
    auto [it, added] = state.ids.try_emplace(var, state.next);
    if (added)
        ++state.next;
    return it->second;
}

}  // namespace zq
