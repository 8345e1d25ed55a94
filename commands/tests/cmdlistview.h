#pragma once
// Test support: the commands of an object's (squad's) list in order.

#include "objects/orders/commandlists.h"

#include <vector>

namespace zq::test {

inline std::vector<_GROUPCMD*> listedCommands(const _OBJECT* object)
{
    std::vector<_GROUPCMD*> out;
    const _CMDLISTHEADER* header = cmdListOf(object);
    for (uint32_t h = header ? header->hFirst : 0; h; h = groupCmdOf(h)->hNext)
        out.push_back(groupCmdOf(h));
    return out;
}

}  // namespace zq::test
