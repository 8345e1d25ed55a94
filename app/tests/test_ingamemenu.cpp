// The in-game menu: the pause it takes alone, as a host and as a client, the resume once no present
// player's menu is open, the input it takes from the level and the keys that rest behind it.
#include "app/control/appgameshell.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gamepause.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/input/keycommands.h"
#include "app/input/mouse.h"
#include "app/input/mousehandlersets.h"
#include "app/menu/ingamemenu.h"
#include "app/startup/commandline.h"
#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "gui/manager/guimanager.h"
#include "hud/mousecommands.h"
#include "zqgen_lib/io/datastream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Every package a flush hands to the session.
class RecordingTransport : public INetMsgTransport {
public:
    // Packages are joined into one byte stream without boundaries between them, and each send
    // reports success, so the tests search for bytes and never count packages.
    bool send(const uint8_t* data, int32_t length) override
    {
        sent.insert(sent.end(), data, data + length);
        return true;
    }
    // Finds the message as an unbroken run of bytes anywhere in the stream, so whatever is sent
    // before or after it in the same package does not matter.
    bool holds(const std::vector<uint8_t>& message) const
    {
        return std::search(sent.begin(), sent.end(), message.begin(), message.end()) != sent.end();
    }
    std::vector<uint8_t> sent;
};

// Global because the script runner is set as a plain function pointer, which cannot carry the
// fixture; SetUp empties it so that no test sees another's scripts.
std::vector<std::string> g_scripts;
void recordScript(const char* text)
{
    g_scripts.emplace_back(text);
}

class InGameMenuTest : public ::testing::Test {
protected:
    // Each test starts in a running level with a blank session, neither host nor client, which is
    // the "alone" case until joinAs is called.
    void SetUp() override
    {
        InstallAppGameShell();
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().setTransport(&m_transport);
        g_gamePaused = 0;
        g_pauseMessageState = 0;
        g_gameState = kGameStateInGame;
        EnterGameState(kGameStateInGame);
        SetScriptTextRunner(recordScript);
        g_scripts.clear();
        g_longSequenceMarker = "0";
    }
    // The menu is reset first, while transport and session are still in place. The transport must
    // be detached here because m_transport dies with the fixture, while the message layer outlives
    // it.
    void TearDown() override
    {
        ResetInGameMenu();
        SetScriptTextRunner(nullptr);
        netmsgLayer().setTransport(nullptr);
        netmsgLayer().session() = NetSessionState{};
        g_gamePaused = 0;
        g_pauseMessageState = 0;
        g_gameState = 0;
        g_mouse.clearHandlers();
        installGameShell(nullptr);
    }

    // Game-control command 61 as the menu script's game::setInGameMenu posts it.
    static void command(int32_t open)
    {
        // Two 32-bit values, the command and then the open flag, take 8 of the 16 bytes; without
        // the rewind the handler would start reading behind them.
        _datastream payload(16);
        payload << int32_t(GCC_INGAMEMENU) << open;
        payload.rewind();
        OnGameControlCommand(kGameControlChannelId, payload, nullptr);
    }

    // Host and client exclude each other, and the local slot is marked present because the resume
    // rule looks only at present players.
    void joinAs(bool host, int16_t slot)
    {
        NetSessionState& session = netmsgLayer().session();
        session.host = host;
        session.client = !host;
        session.localSlot = slot;
        session.players[size_t(slot)].bPresent = 1;
    }

    RecordingTransport m_transport;
};

TEST_F(InGameMenuTest, AloneTheGamePausesWhileTheMenuIsOpenAndTheMenusGuiTakesTheMouse)
{
    EXPECT_FALSE(gameShell().isInputLocked());
    command(1);
    EXPECT_TRUE(IsInGameMenuOpen());
    EXPECT_TRUE(gameShell().isInputLocked()) << "the map's orders rest behind the menu";
    EXPECT_EQ(g_gamePaused, 1);
    EXPECT_EQ(g_mouse.handler(MS_LEFT_DOWN), &GuiOnLeftDown);
    EXPECT_TRUE(m_transport.sent.empty()) << "no session: nothing is sent";

    command(0);
    EXPECT_FALSE(IsInGameMenuOpen());
    EXPECT_FALSE(gameShell().isInputLocked());
    EXPECT_EQ(g_gamePaused, 0);
    // Both checks are needed: the first alone would also pass if closing had left the mouse with
    // no handler at all.
    EXPECT_NE(g_mouse.handler(MS_LEFT_DOWN), &GuiOnLeftDown);
    EXPECT_NE(g_mouse.handler(MS_LEFT_DOWN), nullptr) << "the level's own handlers are back";
}

TEST_F(InGameMenuTest, AGamePausedBeforeTheMenuOpenedStaysPausedAndOutsideALevelNothingOpens)
{
    // The pause was there before the menu, so closing must not lift it: 1 before opening, still 1
    // after closing.
    g_gamePaused = 1;
    command(1);
    command(0);
    EXPECT_EQ(g_gamePaused, 1);

    // Cleared by hand, since the first half leaves it at 1 and the last check could not tell a new
    // pause from the old one.
    g_gamePaused = 0;
    g_gameState = kGameStateMenu;
    command(1);
    EXPECT_FALSE(IsInGameMenuOpen());
    EXPECT_EQ(g_gamePaused, 0);
}

TEST_F(InGameMenuTest, AClientTellsTheHostAndAsksItToPauseButNeverResumesForOthers)
{
    joinAs(false, 3);
    command(1);
    // NETMSG_SETINMENU (74): slot 3, in the menu; then the pause request (73) of slot 3.
    EXPECT_TRUE(m_transport.holds({NETMSG_SETINMENU, 0, 3, 0, 1, 0}));
    // The six bytes are three 16-bit values, low byte first: the message id, slot 3 and the flag
    // 1.
    EXPECT_TRUE(m_transport.holds({NETMSG_PAUSEGAME, 0, 3, 0, 1, 0}));

    // Emptied so that the checks below see only what closing the menu sends.
    m_transport.sent.clear();
    command(0);
    EXPECT_TRUE(m_transport.holds({NETMSG_SETINMENU, 0, 3, 0, 0, 0}));
    EXPECT_FALSE(m_transport.holds({NETMSG_PAUSEGAME, 0, 3, 0, 0, 0})) << "the host decides when to resume";
}

TEST_F(InGameMenuTest, AHostPausesEverybodyAndResumesOnlyOnceNoPresentPlayersMenuIsOpen)
{
    joinAs(true, 0);
    NetSessionState& session = netmsgLayer().session();
    command(1);
    EXPECT_EQ(g_gamePaused, 1);
    EXPECT_EQ(session.players[0].bInMenu, 1);

    // A client's menu is open too: closing the host's own keeps the game paused.
    session.players[2].bPresent = 1;
    // Set directly in the session, as no message is received here; slot 2 now counts as a present
    // player with an open menu.
    session.players[2].bInMenu = 1;
    command(0);
    EXPECT_EQ(session.players[0].bInMenu, 0);
    EXPECT_EQ(g_gamePaused, 1);

    // The client's menu closes (its NETMSG_SETINMENU reaches the shell's resume): the game runs.
    session.players[2].bInMenu = 0;
    // Clearing the flag does not resume anything by itself; this call looks at the players again
    // and finds no open menu.
    gameShell().resumeIfNoPlayerPaused();
    EXPECT_EQ(g_gamePaused, 0);
    EXPECT_EQ(g_pauseMessageState, 0);
}

TEST_F(InGameMenuTest, OverTheMenuTheGamesKeysRestButEscapeClosesItAndANewGameStateClosesIt)
{
    command(1);
    // Key command 651 must leave no script behind: the list compared below holds exactly the one
    // entry from Escape.
    RunKeyCommand(651);
    RunKeyCommand(kEscapeKeyCommand);
    EXPECT_EQ(g_scripts, std::vector<std::string>{"menu_onEsc()"});

    // No close command is posted here; entering the new state has to close the menu on its own.
    EnterGameState(kGameStateMenu);
    EXPECT_FALSE(IsInGameMenuOpen());
}

}  // namespace
