// The start-up update: the datagram to each master server, the wait, the updater's steps in order
// and the switch that turns it all off.
#include "app/settings/settings.h"
#include "app/startup/startupservices.h"
#include "app/startup/startupupdate.h"
#include "app/tests/apptestfolder.h"
#include "net/inet.h"
#include "platform/msgbox/msgbox.h"
#include "platform/window/toolwindow.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace zq;

namespace {

// A loopback UDP socket standing in for a master server.
class LoopbackReceiver {
public:
    LoopbackReceiver()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        timeval timeout{5, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~LoopbackReceiver() { close(m_socket); }

    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<uint8_t> receive() const
    {
        std::vector<uint8_t> data(64);
        const ssize_t n = recv(m_socket, data.data(), data.size(), 0);
        data.resize(n > 0 ? size_t(n) : 0);
        return data;
    }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// Records the order of the updater's operations; feeds, offer and answer are set per case.
class RecordingUpdater : public CAutoUpdater {
public:
    int32_t feeds = 1;
    bool offers = true;
    bool accepts = true;
    std::vector<std::string> calls;

    int32_t updateFeeds() override { return calls.push_back("feeds"), feeds; }
    bool checkForUpdates(const char* servers) override { return calls.push_back(std::string("check ") + servers), offers; }
    bool askUser() override { return calls.push_back("ask"), accepts; }
    bool download() override { return calls.push_back("download"), false; }
};

TEST(StartupUpdateTest, EveryMasterServerReceivesTheDatagram)
{
    LoopbackReceiver first;
    LoopbackReceiver second;
    _udp layer;
    ASSERT_EQ(layer.start(0), 0);
    AnnounceToMasterServers(layer, (first.address() + "," + second.address()).c_str());
    const std::vector<uint8_t> expected{0x00, 0x04, 0xF0};
    EXPECT_EQ(first.receive(), expected);
    EXPECT_EQ(second.receive(), expected);
    layer.shutdown();
}

TEST(StartupUpdateTest, TheUpdaterRunsItsStepsInOrder)
{
    const struct {
        int32_t feeds;
        bool offers;
        bool accepts;
        std::vector<std::string> calls;
    } cases[] = {
        {1, true, true, {"announce", "wait 500", "feeds", "check m:1", "ask", "download"}},
        {1, true, false, {"announce", "wait 500", "feeds", "check m:1", "ask"}},
        {1, false, true, {"announce", "wait 500", "feeds", "check m:1"}},
        {0, true, true, {"announce", "wait 500", "feeds"}},
        {2, true, true, {"announce", "wait 500", "feeds"}},
    };
    for (const auto& c : cases) {
        RecordingUpdater updater;
        updater.feeds = c.feeds;
        updater.offers = c.offers;
        updater.accepts = c.accepts;
        StartupUpdateHooks hooks;
        hooks.announce = [&](const char*) { updater.calls.push_back("announce"); };
        hooks.wait = [&](uint32_t ms) { updater.calls.push_back("wait " + std::to_string(ms)); };
        RunStartupUpdateWith(updater, "m:1", hooks);
        EXPECT_EQ(updater.calls, c.calls) << c.feeds << c.offers << c.accepts;
    }
}

TEST(StartupUpdateTest, AnUpdaterWithoutMastersUpdatesNoFeed)
{
    test::GameFolder folder;  // the feed's place is looked up (and made) below the write root
    CAutoUpdater updater;
    EXPECT_NE(updater.updateFeeds(), 1);
}

// The updater's window: its title carries the status, its progress item the bar; it goes with the
// face. An updater run without masters shows its first step there.
TEST(StartupUpdateTest, TheUpdaterWindowShowsStatusAndProgress)
{
    test::GameFolder folder;
    platform::WindowHandle window = 0;
    {
        CMessageBoxUpdaterUi ui;
        EXPECT_EQ(ui.window(), 0u) << "no window before the first status";
        CAutoUpdater updater(_udp::getInstance(), _message::getInstance(), &ui, UpdaterSettings{});
        EXPECT_NE(updater.updateFeeds(), 1);
        window = ui.window();
        ASSERT_NE(window, 0u);
        EXPECT_EQ(platform::windowTitle(window), std::string(kUpdaterCaption) + " - Updating feeds...");
        EXPECT_EQ(platform::dialogItemPosition(window, kUpdaterProgressItem), -1) << "no bar while the feeds update";
        ui.status("512 / 1024 KB");
        ui.progress(50);
        EXPECT_EQ(platform::windowTitle(window), std::string(kUpdaterCaption) + " - 512 / 1024 KB");
        EXPECT_EQ(platform::dialogItemPosition(window, kUpdaterProgressItem), 50);
    }
    EXPECT_FALSE(platform::windowExists(window));
}

// With a display (message boxes that are not the headless ones) the window brings the display up
// for itself, draws the status and the download's bar on its face and takes the display down with it.
TEST(StartupUpdateTest, OnADisplayTheUpdaterWindowDrawsTheBar)
{
    struct AnsweringBox : platform::IMessageBoxService {
        int32_t show(const platform::MessageBoxRequest&) override { return platform::kIdCancel; }
    } box;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const bool displayBefore = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    platform::setMessageBoxService(&box);
    {
        CMessageBoxUpdaterUi ui;
        ui.status("0 / 1024 KB");
        ui.progress(0);
        const platform::ItemRect frame = platform::progressItemFrame(kUpdaterWindowWidth, kUpdaterWindowHeight);
        const int32_t x = frame.x + frame.width / 2 + 4;
        const int32_t y = frame.y + frame.height / 2;
        if (!platform::toolWindowPixel(ui.window(), x, y)) {
            platform::setMessageBoxService(nullptr);
            GTEST_SKIP() << "no offscreen video driver";
        }
        EXPECT_EQ(platform::toolWindowPixel(ui.window(), x, y), platform::kProgressFrame);
        ui.status("768 / 1024 KB");
        ui.progress(75);
        EXPECT_EQ(platform::toolWindowPixel(ui.window(), x, y), platform::kProgressBar);
        EXPECT_EQ(platform::windowTitle(ui.window()), std::string(kUpdaterCaption) + " - 768 / 1024 KB");
        // The status is drawn on the face too: its first glyph, "7", starts with a stroke at the
        // top of the first line.
        EXPECT_EQ(platform::dialogItemText(ui.window(), kUpdaterStatusItem).value_or(""), "768 / 1024 KB");
        const platform::ItemRect line = platform::textItemLine(0);
        EXPECT_EQ(platform::toolWindowPixel(ui.window(), line.x, line.y), platform::kToolWindowText);
    }
    platform::setMessageBoxService(nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO) != 0, displayBefore) << "the display goes with the window";
}

TEST(StartupUpdateTest, OnlineChecksZeroSwitchesTheUpdateOff)
{
    test::GameFolder folder;
    EXPECT_TRUE(OnlineChecksEnabled());
    folder.write(SettingsFilePath().substr(folder.root().string().size() + 1), "[MultiPlayer]\nonlineChecks=0\n");
    EXPECT_FALSE(OnlineChecksEnabled());
}

// The program's start-up step end to end: the switch read from the settings file, the program's
// UDP layer and the master server named by the settings.
class StartupUpdateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::strcpy(m_savedMaster, g_masterServer);
        std::snprintf(g_masterServer, sizeof g_masterServer, "%s", m_master.address().c_str());
        ASSERT_EQ(_udp::getInstance().start(0), 0);
        m_hooks.wait = [this](uint32_t ms) { m_waits.push_back(ms); };
    }
    void TearDown() override
    {
        _udp::getInstance().shutdown();
        std::strcpy(g_masterServer, m_savedMaster);
    }

    // A marker sent after the step from the same socket: on loopback it arrives after anything
    // the step sent, so the first datagram tells whether the step sent one.
    std::vector<uint8_t> firstDatagramBeforeMarker()
    {
        const std::vector<PeerAddress> master = _inet::parseAddressList(g_masterServer);
        _udp::getInstance().sendRaw(master.at(0), kMarker, sizeof kMarker);
        return m_master.receive();
    }

    static constexpr uint8_t kMarker[] = {0x7E};
    test::GameFolder m_folder;
    LoopbackReceiver m_master;
    char m_savedMaster[kSettingsValueSize] = {};
    StartupUpdateHooks m_hooks;
    std::vector<uint32_t> m_waits;
};

TEST_F(StartupUpdateEndToEnd, TheMasterServerOfTheSettingsHearsTheProgramThenItWaits)
{
    RunStartupUpdate(m_hooks);
    EXPECT_EQ(firstDatagramBeforeMarker(), (std::vector<uint8_t>{0x00, 0x04, 0xF0}));
    EXPECT_EQ(m_waits, std::vector<uint32_t>{kStartupUpdateWaitMs});
}

TEST_F(StartupUpdateEndToEnd, OnlineChecksZeroSendNothingAndDoNotWait)
{
    m_folder.write(SettingsFilePath().substr(m_folder.root().string().size() + 1), "[MultiPlayer]\nonlineChecks=0\n");
    RunStartupUpdate(m_hooks);
    EXPECT_EQ(firstDatagramBeforeMarker(), (std::vector<uint8_t>{0x7E}));
    EXPECT_TRUE(m_waits.empty());
}

}  // namespace
