// The registry of live illustration variables.
#include "scriptif/classes/gameillos.h"

#include <algorithm>

namespace zq {

bool CGameIllos::remove(const CScriptVar* illo)
{
    const auto found = std::find(m_illos.begin(), m_illos.end(), illo);
    if (found == m_illos.end())
        return false;
    m_illos.erase(found);
    return true;
}

CGameIllos& gameIllos()
{
    static CGameIllos illos;
    return illos;
}

}  // namespace zq
