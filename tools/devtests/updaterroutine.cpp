// The updater test routine: the start-up updater's steps (feed, check, question, download) against
// the master servers the game folder's settings name, on a UDP layer of its own. Its face prints
// to the console; the question is answered by -answer: or on the terminal. A verified download is
// opened as the game opens it, but the routine ends in order instead of the program.

#include "tools/devtests/devtests.h"

#include "net/autoupdater.h"
#include "net/httpurl.h"
#include "net/inet.h"
#include "net/servicepost.h"
#include "net/udp.h"
#include "platform/files/ini.h"
#include "platform/files/path.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace zq::devtests {

namespace {

// The updater's face on the console; the question answered by the given answer or the terminal.
class ConsoleUpdaterUi : public IUpdaterUi {
public:
    explicit ConsoleUpdaterUi(Context& context) : m_context(context) {}

    void status(const std::string& text) override
    {
        if (!text.empty() && text != m_lastStatus)
            m_context.out << "updater: status \"" << text << "\"\n";
        m_lastStatus = text;
    }
    void progress(int32_t percent) override
    {
        if (percent >= 0 && percent / 25 != m_lastQuarter) {
            m_lastQuarter = percent / 25;
            m_context.out << "updater: progress " << percent << " %\n";
        }
    }
    bool ask(const std::string& question, const std::string& proceedLabel, const std::string& cancelLabel) override
    {
        m_context.out << "updater: question \"" << question << "\" [" << proceedLabel << "] [" << cancelLabel << "]\n";
        bool proceed = false;
        if (!m_context.answer.empty()) {
            proceed = m_context.answer == "yes";
        } else {
            m_context.out << "updater: y for " << proceedLabel << ", anything else for " << cancelLabel << ": ";
            m_context.out.flush();
            std::string line;
            proceed = std::getline(std::cin, line) && (line == "y" || line == "Y");
        }
        m_context.out << "updater: answered " << (proceed ? proceedLabel : cancelLabel) << "\n";
        return proceed;
    }

private:
    Context& m_context;
    std::string m_lastStatus;
    int32_t m_lastQuarter = -1;
};

std::string setting(const std::string& file, const char* key, const char* defaultValue)
{
    char value[512] = {};
    platform::iniGetString(file, "MultiPlayer", key, defaultValue, value, sizeof value);
    return value;
}

}  // namespace

int32_t runUpdater(Context& context)
{
    if (!context.answer.empty() && context.answer != "yes" && context.answer != "no") {
        context.out << "updater: -answer: takes yes or no\n";
        return 1;
    }
    const std::string settingsFile = (std::filesystem::path(context.gameFolder) / "Brimel.ini").string();
    if (!std::filesystem::exists(settingsFile)) {
        context.out << "updater: no " << settingsFile << " (run in the game folder or give -gamedir:)\n";
        return 1;
    }
    UpdaterSettings settings;
    settings.masterServers = setting(settingsFile, "masterServer", "127.0.0.1:27960");
    settings.publicKeyHex = context.publicKeyHex.empty() ? setting(settingsFile, "updatePublicKey", "")
                                                         : context.publicKeyHex;
    settings.updateFolder = std::filesystem::absolute(context.outFolder).string();
    // A developer's run asks as a forced update, so that a master offers what its table holds.
    settings.forcedUpdate = true;
    std::string caFile = context.caFile;
    if (caFile.empty()) {
        const std::string named = setting(settingsFile, "httpsCaFile", "");
        if (!named.empty())
            caFile = platform::resolvePath(named);
    }
    if (!caFile.empty())
        _httpUrl::setExtraCaFile(caFile);
    context.out << "updater: masters " << settings.masterServers << ", downloads into " << settings.updateFolder
                << "\n";

    _inet::startup();
    prepareServicePosts();
    _udp& udp = _udp::getInstance();
    if (udp.start(0) != 0) {
        context.out << "updater: the UDP layer cannot start\n";
        return 1;
    }
    ConsoleUpdaterUi ui(context);
    bool ended = false;
    UpdaterHooks hooks;
    hooks.endProcess = [&](int32_t) { ended = true; };
    int32_t result = 1;
    {
        CAutoUpdater updater(udp, _message::getInstance(), &ui, settings, hooks);
        const int32_t feeds = updater.updateFeeds();
        context.out << "updater: feeds " << (feeds == 1 ? "asked" : "not asked (no master described them)") << "\n";
        if (!updater.checkForUpdates(settings.masterServers.c_str())) {
            context.out << "updater: no update offered\n";
            result = 0;
        } else if (!updater.askUser()) {
            context.out << "updater: the offer was declined\n";
            result = 0;
        } else if (!updater.download()) {
            context.out << "updater: the download was refused (nothing kept)\n";
        } else {
            context.out << "updater: " << updater.downloadPath() << " verified and opened"
                        << (ended ? "; the game would end here" : "") << "\n";
            result = 0;
        }
    }
    udp.shutdown();
    _httpUrl::setExtraCaFile("");
    return result;
}

}  // namespace zq::devtests
