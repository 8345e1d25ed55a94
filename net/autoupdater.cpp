// The start-up updater's operations: without a secure download in this build, the feed update fails.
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

}  // namespace zq
