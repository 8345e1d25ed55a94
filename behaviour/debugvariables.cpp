// The numbered debug variables.
#include "behaviour/debugvariables.h"

#include <unordered_map>

namespace zq {

namespace {

// Holds numbered integers in one shared map, created on first use; reading an unset number yields
// 0 without adding an entry, so emptying the map resets everything.
std::unordered_map<int32_t, int32_t>& variables()
{
    static std::unordered_map<int32_t, int32_t> values;
    return values;
}

}  // namespace

int32_t dbgGetVar(int32_t number)
{
    const auto found = variables().find(number);
    return found == variables().end() ? 0 : found->second;
}

void dbgSetVar(int32_t number, int32_t value)
{
    variables()[number] = value;
}

void dbgResetVars()
{
    variables().clear();
}

}  // namespace zq
