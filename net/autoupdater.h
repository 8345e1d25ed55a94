#pragma once
// CAutoUpdater: the start-up updater's operations. It takes the master servers' answers to an
// update request (through IUpdateOfferSink) and keeps the last offer; this build has no secure
// download yet, so updateFeeds fails and nothing is downloaded or run.

#include "net/masterclient.h"

#include <cstdint>
#include <string>

namespace zq {

class CAutoUpdater : public IUpdateOfferSink {
public:
    ~CAutoUpdater() override = default;

    // Updates the news feeds; exactly 1 when they were updated (never in this build).
    virtual int32_t updateFeeds();
    // True when the master servers offer an update.
    virtual bool checkForUpdates(const char* masterServers);
    // True when the user accepts the offered update.
    virtual bool askUser();
    // Downloads the update and runs it only after it has been verified.
    virtual void download();

    // What the masters answered: a later answer replaces an earlier one.
    void onUpdateOffer(const std::string& offer) override;
    void onNoUpdate() override;
    // 0 while no answer came, 1 after an offer, -1 after "no update".
    int16_t offerState() const { return m_offerState; }
    // The last offer: question, two labels and locations separated by ';'.
    const std::string& offer() const { return m_offer; }
    void forgetOffer();

private:
    int16_t m_offerState = 0;
    std::string m_offer;
};

}  // namespace zq
