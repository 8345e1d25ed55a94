#pragma once
// The start-up update: announces the program to each master server, waits, then lets the updater
// update the feeds and offer an update. Setting "onlineChecks" of section "MultiPlayer" (1 by
// default) switches it off with 0.

#include "net/autoupdater.h"
#include "net/udp.h"
#include "platform/window/toolwindow.h"

#include <cstdint>
#include <functional>

namespace zq {

inline constexpr const char* kOnlineChecksKey = "onlineChecks";
// The hex Ed25519 public key updates must be signed with ([MultiPlayer]); empty: none passes.
inline constexpr const char* kUpdatePublicKeyKey = "updatePublicKey";
inline constexpr int32_t kStartupUpdateWaitMs = 500;
// The datagram sent to each master server: a 0 byte, then the message code 0xF004 little-endian.
inline constexpr uint8_t kStartupDatagram[] = {0x00, 0x04, 0xF0};

struct StartupUpdateHooks {
    // Announces the program to the master servers; AnnounceToMasterServers on the program's layer
    // unless set.
    std::function<void(const char* masterServers)> announce;
    // Waits; platform::sleepMs unless set.
    std::function<void(uint32_t milliseconds)> wait;
};

// The updater's face in the game: a small tool window of its own, made at the first status, whose
// title is the updater's caption and the status text ("daltrix updater 1.0 - Updating feeds..."),
// whose status item (kUpdaterStatusItem) shows the status text on the window's face and whose
// progress item (kUpdaterProgressItem) is the download's bar, drawn below it.
// Where the program has a display (its message boxes are not the headless ones) the window brings
// the display up for itself, since the start-up update runs before the game's window, and takes it
// down with the window; progress also goes to the log every ten per cent. The question goes to the
// message box service with the updater's caption and the offer's labels; without a display (the
// headless box) the window has no face and the answer is Cancel. The window goes with the object.
inline constexpr int32_t kUpdaterStatusItem = 1101;
inline constexpr int32_t kUpdaterProgressItem = 1102;
inline constexpr int32_t kUpdaterWindowWidth = 440;
inline constexpr int32_t kUpdaterWindowHeight = 86;

class CMessageBoxUpdaterUi : public IUpdaterUi {
public:
    CMessageBoxUpdaterUi() = default;
    ~CMessageBoxUpdaterUi() override;
    CMessageBoxUpdaterUi(const CMessageBoxUpdaterUi&) = delete;
    CMessageBoxUpdaterUi& operator=(const CMessageBoxUpdaterUi&) = delete;

    void status(const std::string& text) override;
    void progress(int32_t percent) override;
    bool ask(const std::string& question, const std::string& proceedLabel, const std::string& cancelLabel) override;

    // The updater's window; 0 before the first status.
    platform::WindowHandle window() const { return m_window; }

private:
    void open();

    int32_t m_lastPercent = -1;
    platform::WindowHandle m_window = 0;
    bool m_display = false;  // this object brought the display up and takes it down again
};

// The updater's settings from the settings file, the master setting and the update switches.
UpdaterSettings StartupUpdaterSettings(const char* masterServers);

// Sends the start-up datagram from the layer's socket to every address of the list.
void AnnounceToMasterServers(_udp& layer, const char* masterServers);

// True unless the settings file switches the online checks off.
bool OnlineChecksEnabled();

// Runs the update with the updater: the datagram to every master server in masterServers, the
// wait, then updateFeeds; only a result of exactly 1 goes on to checkForUpdates, askUser and
// download.
void RunStartupUpdateWith(CAutoUpdater& updater, const char* masterServers, const StartupUpdateHooks& hooks = {});

}  // namespace zq
