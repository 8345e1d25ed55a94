// The start-up update: the master-server announcement and the updater's steps.
#include "app/startup/startupupdate.h"

#include "app/settings/settings.h"
#include "app/startup/commandline.h"
#include "platform/files/path.h"
#include "platform/msgbox/headlessmsgbox.h"
#include "platform/msgbox/msgbox.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "net/inet.h"
#include "platform/files/ini.h"
#include "platform/threads/thread.h"

namespace zq {

// Each address gets the datagram once, with no retry and no wait for an answer; a list without
// addresses sends nothing. The size is that of the array itself, 3 bytes.
void AnnounceToMasterServers(_udp& layer, const char* masterServers)
{
    for (const PeerAddress& address : _inet::parseAddressList(masterServers))
        layer.sendRaw(address, kStartupDatagram, sizeof kStartupDatagram);
}

namespace {

constexpr const char* kUpdaterWindowClass = "BrimelUpdater";

// Answers every message with 0: the window's content is set from outside, by status and progress.
int64_t updaterWindowProc(platform::WindowHandle, uint32_t, uint64_t, int64_t)
{
    return 0;
}

// Compares the services' addresses, so the answer follows whichever message box service is
// installed at the time of the call.
bool hasDisplay()
{
    return &platform::messageBoxService() != &platform::headlessMessageBox();
}

}  // namespace

CMessageBoxUpdaterUi::~CMessageBoxUpdaterUi()
{
    // The window goes before the display it was made on.
    if (m_window)
        platform::destroyToolWindow(m_window);
    if (m_display)
        platform::releaseToolWindowDisplay();
}

// Does nothing once the window exists, so status and progress can each call it first without
// caring which comes earlier.
void CMessageBoxUpdaterUi::open()
{
    if (m_window)
        return;
    // Without a display the acquire is not even tried. A false result also keeps the destructor
    // from releasing a display this object never acquired.
    m_display = hasDisplay() && platform::acquireToolWindowDisplay();
    platform::registerWindowClass(kUpdaterWindowClass, &updaterWindowProc, 0);
    m_window = platform::createToolWindow(kUpdaterCaption, kUpdaterWindowClass, 200, 200, kUpdaterWindowWidth,
                                          kUpdaterWindowHeight, true);
}

void CMessageBoxUpdaterUi::status(const std::string& text)
{
    // The updater logs its status itself.
    open();
    platform::setWindowTitle(m_window, std::string(kUpdaterCaption) + " - " + text);
    platform::setDialogItemText(m_window, kUpdaterStatusItem, text);
    // The update runs before the main loop, so the window's messages are handled only when they
    // are pumped here and in progress.
    platform::pumpWindowMessages(m_window);
}

void CMessageBoxUpdaterUi::progress(int32_t percent)
{
    // Logs when the tens digit changes. From the initial -1, whose division gives 0, the values 0
    // to 9 log nothing and 10 logs; a jump from 19 to 35 logs once, as 35. A negative value is
    // stored but not logged.
    if (percent >= 0 && percent / 10 != m_lastPercent / 10)
        dbgLog("[update] %d %%\n", int(percent));
    m_lastPercent = percent;
    open();
    platform::sendDialogItemMessage(m_window, kUpdaterProgressItem, platform::kMsgProgressSetPos, uint64_t(int64_t(percent)),
                                    0);
    platform::pumpWindowMessages(m_window);
}

bool CMessageBoxUpdaterUi::ask(const std::string& question, const std::string& proceedLabel, const std::string& cancelLabel)
{
    platform::MessageBoxRequest request;
    request.caption = kUpdaterCaption;
    request.text = question;
    request.type = platform::kMbOkCancel | platform::kMbIconQuestion;
    request.firstLabel = proceedLabel;
    request.secondLabel = cancelLabel;
    platform::IMessageBoxService& service = platform::messageBoxService();
    // Checked before showing, so a run without a display declines the offer in the log instead of
    // waiting for an answer.
    if (&service == &platform::headlessMessageBox()) {
        dbgLog("[update] offer '%s' declined: no display to ask on\n", question.c_str());
        return false;
    }
    return service.show(request) == platform::kIdOk;
}

UpdaterSettings StartupUpdaterSettings(const char* masterServers)
{
    UpdaterSettings settings;
    // A std::string must not be built from a null pointer, so null becomes an empty list.
    settings.masterServers = masterServers ? masterServers : "";
    char key[256] = {};
    platform::iniGetString(SettingsFilePath(), "MultiPlayer", kUpdatePublicKeyKey, "", key, sizeof key);
    settings.publicKeyHex = key;
    // Filled by ParseUpdateSwitches, which therefore has to run first, as for the forced update
    // below. Without the switch the updater's own default folder stays.
    if (g_updateFolder[0])
        settings.updateFolder = platform::resolvePath(g_updateFolder);
    settings.forcedUpdate = g_forceUpdate;
    // Only the first two characters are used: "de_AT" gives "de". An empty or one-letter name
    // keeps the default, and testing the first character before the second stays within the
    // string.
    if (g_language[0] && g_language[1])
        settings.language = std::string(g_language, 2);
    return settings;
}

bool OnlineChecksEnabled()
{
    return platform::iniGetInt(SettingsFilePath(), "MultiPlayer", kOnlineChecksKey, 1) != 0;
}

// Each stage runs only when the one before it succeeded, and the download only after the user
// agreed. A hook replaces just its own step, so announcing and waiting can be substituted
// separately.
void RunStartupUpdateWith(CAutoUpdater& updater, const char* masterServers, const StartupUpdateHooks& hooks)
{
    if (hooks.announce)
        hooks.announce(masterServers);
    else
        AnnounceToMasterServers(_udp::getInstance(), masterServers);
    // Blocks the calling thread, so start-up is held for the whole wait.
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
