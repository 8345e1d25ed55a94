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
    // Never destroyed: the script engines are static objects too, and the illos among their
    // variables leave the registry when those engines go at exit, whatever the order.
    static CGameIllos* const illos = new CGameIllos;
    return *illos;
}

}  // namespace zq
