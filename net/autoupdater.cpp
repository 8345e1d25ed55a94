// The start-up updater's operations: offers are kept; without a secure download in this build, the
// feed update fails.
#include "net/autoupdater.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

int32_t CAutoUpdater::updateFeeds()
{
    dbgLog("[update] no verified download in this build: feeds not updated\n");
    return 0;
}

bool CAutoUpdater::checkForUpdates(const char*)
{
    return false;
}

bool CAutoUpdater::askUser()
{
    return false;
}

void CAutoUpdater::download() {}

void CAutoUpdater::onUpdateOffer(const std::string& offer)
{
    m_offer = offer;
    m_offerState = 1;
}

void CAutoUpdater::onNoUpdate()
{
    m_offerState = -1;
}

void CAutoUpdater::forgetOffer()
{
    m_offer.clear();
    m_offerState = 0;
}

}  // namespace zq
