#pragma once
// CAutoUpdater: the start-up updater. It brings the feed texts up to date through the master's file
// description and file service, asks the masters for an update offer, puts the offer to the user
// and, when accepted, downloads the offered file over HTTPS, checks its detached Ed25519
// signature against the configured public key and only then opens it and ends the program. It
// runs on the calling thread: its waits run rounds (pump the bus, sleep) on an injectable clock,
// and it shows itself through IUpdaterUi.
//
// Trust: the download URL is "https://" + the first offered location; its file name (after the
// last '/') must match [A-Za-z0-9._-]{1,128} and not start with '.'; the file arrives as
// "<name>.part" (capped at the announced length and 256 MiB), its signature as "<name>.sig" (64
// bytes from URL + ".sig"). Any failure deletes both and the game starts as usual.

#include "net/masterclient.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq {

class _udp;
class _message;

inline constexpr const char* kUpdaterCaption = "daltrix updater 1.0";
inline constexpr const char* kFeedGamePath = "misc\\tdb_feed.txt";
inline constexpr int32_t kUpdaterWaitMs = 5000;
inline constexpr int32_t kUpdaterNoLookupWaitMs = 1000;
inline constexpr int32_t kUpdaterRoundMs = 100;
inline constexpr int64_t kMaxUpdateDownload = int64_t(256) << 20;
inline constexpr int64_t kMaxFeedSize = int64_t(1) << 20;
inline constexpr int32_t kUpdateReadSize = 64 * 1024;

// What the updater shows: a status line, a progress bar and one question with two buttons.
class IUpdaterUi {
public:
    virtual ~IUpdaterUi() = default;
    virtual void status(const std::string& text) = 0;
    // 0..100; -1 hides the bar.
    virtual void progress(int32_t percent) = 0;
    // True for the proceed button.
    virtual bool ask(const std::string& question, const std::string& proceedLabel, const std::string& cancelLabel) = 0;
};

struct UpdaterHooks {
    std::function<int32_t()> clock;        // milliseconds; GetTimeMs unless set
    std::function<void()> round;           // one wait round; dispatch service packets and sleep 100 ms unless set
    std::function<void(int32_t)> endProcess;  // std::exit unless set
};

struct UpdaterSettings {
    std::string masterServers;  // the master setting: answers count only from these
    std::string publicKeyHex;   // [MultiPlayer] updatePublicKey; empty: no download passes
    std::string updateFolder;   // "-fup:" (a Linux path); empty: the write root
    bool forcedUpdate = false;  // "-fu"
    std::string language = "en";
};

class CAutoUpdater : public IUpdateOfferSink {
public:
    // An updater without a user interface on the program's layer and bus.
    CAutoUpdater();
    CAutoUpdater(_udp& udp, _message& bus, IUpdaterUi* ui, UpdaterSettings settings, UpdaterHooks hooks = {});
    ~CAutoUpdater() override;

    // Brings "misc\tdb_feed.txt" up to date; 1 when the masters could be asked (also when the feed
    // was current), 0 without name lookups or without the masters' file description.
    virtual int32_t updateFeeds();
    // True when the master servers offer an update; the offer is then split into question,
    // labels and locations.
    virtual bool checkForUpdates(const char* masterServers);
    // True when the user accepts the offered update.
    virtual bool askUser();
    // Downloads and verifies the update, opens it and ends the process; false (nothing kept) on
    // any failure.
    virtual bool download();

    // What the masters answered: a later answer replaces an earlier one.
    void onUpdateOffer(const std::string& offer) override;
    void onNoUpdate() override;
    // 0 while no answer came, 1 after an offer, -1 after "no update".
    int16_t offerState() const { return m_offerState; }
    // The last offer: question, two labels and locations separated by ';'.
    const std::string& offer() const { return m_offer; }
    void forgetOffer();

    const std::string& question() const { return m_question; }
    const std::string& proceedLabel() const { return m_proceedLabel; }
    const std::string& cancelLabel() const { return m_cancelLabel; }
    const std::vector<std::string>& locations() const { return m_locations; }
    // Where the last download went (the verified file's Linux path).
    const std::string& downloadPath() const { return m_downloadPath; }

    // The version of a feed text database: the number in property 0 of item 0, else 0.
    static int32_t feedVersionOf(const char* path);
    // True for a file name a download may take.
    static bool isSafeFileName(const std::string& name);

private:
    void showStatus(const std::string& text);
    void showProgress(int32_t percent);
    // Runs rounds until done() or the limit passed; done()'s last answer.
    bool waitUntil(const std::function<bool()>& done, int32_t limitMs);
    bool fetchFeed(CUSHMaster& master, const MasterFileEntry& entry);
    bool fetch(const std::string& url, const std::string& path, int64_t cap, bool showProgress);

    _udp* m_udp = nullptr;
    _message* m_bus = nullptr;
    IUpdaterUi* m_ui = nullptr;
    UpdaterSettings m_settings;
    UpdaterHooks m_hooks;
    int16_t m_offerState = 0;
    std::string m_offer;
    std::string m_question;
    std::string m_proceedLabel;
    std::string m_cancelLabel;
    std::vector<std::string> m_locations;
    std::string m_downloadPath;
};

}  // namespace zq
