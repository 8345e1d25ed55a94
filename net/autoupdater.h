#pragma once
// CAutoUpdater: the start-up updater's operations. This build has no secure download yet, so
// updateFeeds fails and nothing is ever checked, downloaded or run.

#include <cstdint>

namespace zq {

class CAutoUpdater {
public:
    virtual ~CAutoUpdater() = default;

    // Updates the news feeds; exactly 1 when they were updated (never in this build).
    virtual int32_t updateFeeds();
    // True when the master servers offer an update.
    virtual bool checkForUpdates(const char* masterServers);
    // True when the user accepts the offered update.
    virtual bool askUser();
    // Downloads the update and runs it only after it has been verified.
    virtual void download();
};

}  // namespace zq
