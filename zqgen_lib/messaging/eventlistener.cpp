// CEventListener: a listener unlinking itself from its casters when it is destroyed.

#include "zqgen_lib/messaging/eventlistener.h"

#include "zqgen_lib/messaging/eventcaster.h"

namespace zq {

CEventListener::~CEventListener()
{
    // Each entry stands for one attachment: remove one entry of this listener per caster entry.
    const std::vector<CEventCaster*> casters = m_casters;
    for (CEventCaster* caster : casters)
        caster->detach(this, false);
    m_casters.clear();
}

}  // namespace zq
