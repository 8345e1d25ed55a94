// The start-up update: the master-server announcement and the updater's steps.
#include "app/startup/startupupdate.h"

#include "app/settings/settings.h"
#include "net/inet.h"
#include "platform/files/ini.h"
#include "platform/threads/thread.h"

namespace zq {

void AnnounceToMasterServers(_udp& layer, const char* masterServers)
{
    for (const PeerAddress& address : _inet::parseAddressList(masterServers))
        layer.sendRaw(address, kStartupDatagram, sizeof kStartupDatagram);
}

bool OnlineChecksEnabled()
{
    return platform::iniGetInt(SettingsFilePath(), "MultiPlayer", kOnlineChecksKey, 1) != 0;
}

void RunStartupUpdateWith(CAutoUpdater& updater, const char* masterServers, const StartupUpdateHooks& hooks)
{
    if (hooks.announce)
        hooks.announce(masterServers);
    else
        AnnounceToMasterServers(_udp::getInstance(), masterServers);
    if (hooks.wait)
        hooks.wait(kStartupUpdateWaitMs);
    else
        platform::sleepMs(kStartupUpdateWaitMs);

    if (updater.updateFeeds() != 1)
        return;
    if (!updater.checkForUpdates(masterServers))
        return;
    if (updater.askUser())
        updater.download();
}

}  // namespace zq
