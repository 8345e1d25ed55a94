// The game window and the main loop: the window procedure by game state, keys, characters and
// mouse messages, the console's typing, the message passes, the exit sequence and progress lines.
#include "app/console/consolelayout.h"
#include "app/console/debugconsole.h"
#include "app/console/debugwindows.h"
#include "app/control/gamecontrol.h"
#include "app/devtools/developermode.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/frame/mainloop.h"
#include "app/input/keybindings.h"
#include "app/input/mouse.h"
#include "app/input/mousehandlersets.h"
#include "app/server/serverstatus.h"
#include "app/settings/settings.h"
#include "app/settings/videosettings.h"
#include "app/startup/commandline.h"
#include "app/reports/logfiles.h"
#include "app/startup/gameexit.h"
#include "app/view/viewposition.h"
#include "apptestfolder.h"
#include "app/scripts/scriptengineslot.h"
#include "gui/debugger/consolewindow.h"
#include "scriptif/engines/scriptig.h"
#include "hud/consolebuffer.h"
#include "gui/manager/guimanager.h"
#include "gui/tests/fakepresentation.h"
#include "gui/widgets/widget.h"

#include "platform/testsupport/fakekeystate.h"
#include "platform/input/virtualkeys.h"
#include "platform/tests/readfile.h"
#include "platform/tests/scopedenv.h"
#include "zqscript_lib/tests/scriptsettle.h"
#include "platform/tests/tempfolder.h"
#include "platform/window/clipboard.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/rtmmgr.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

#include "zqscript_lib/script.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace zq;
using namespace zq::platform;

namespace {

std::vector<std::string> g_frames;
bool g_rtmDuringFrame = false;

void countMenuFrame(bool network)
{
    g_frames.push_back(network ? "menu+net" : "menu");
}

void countGameFrame()
{
    g_frames.push_back("game");
    g_rtmDuringFrame = _rtmMgr::getInstance().enabled;
}

struct Command {
    int32_t command = 0;
    uint8_t fullScreen = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t styleSwitch = 0;
};

std::vector<Command> g_commands;

int32_t recordCommand(int32_t, _datastream& payload, void*)
{
    Command c;
    payload >> c.command >> c.fullScreen >> c.width >> c.height >> c.styleSwitch;
    g_commands.push_back(c);
    return 0;
}

std::vector<Command> takeCommands()
{
    g_commands.clear();
    _message::getInstance().dispatchAll(kGameControlChannel);
    return g_commands;
}

std::string g_log;

void captureLog(const char* text)
{
    g_log += text;
}

// A player's game with its window on SDL's dummy video driver, in the menu state.
class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.init());
        g_dedicatedServer = false;
        g_gameWindow = 0;
        g_modifierKeys = 0;
        g_gameState = kGameStateMenu;
        g_fullScreen = false;
        g_videoSettings = VideoSettings{};
        g_videoSettingsW = VideoSettings{};
        g_videoSettingsW.width = 800;
        g_videoSettingsW.height = 600;
        g_frames.clear();
        SetFrameHandlers({countMenuFrame, countGameFrame});
        _message::getInstance().addListener(kGameControlChannel, recordCommand);
        takeCommands();
        g_log.clear();
        setLogOutputHook(captureLog);
        ASSERT_TRUE(CreateGameWindow());
        MainLoopStep();
        takeCommands();
        g_log.clear();
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        _message::getInstance().removeListener(kGameControlChannel, recordCommand, nullptr);
        SetFrameHandlers({});
        system.shutdown();
        g_gameWindow = 0;
        g_gameState = 0;
    }

    // A key as SDL delivers it to the game's window: down, the text event of its characters (if
    // any), up.
    void pushKey(SDL_Scancode scancode, SDL_Keycode key, const char* text, Uint16 modifiers = 0)
    {
        const uint32_t windowId = SDL_GetWindowID(static_cast<SDL_Window*>(system.sdlWindow(g_gameWindow)));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = windowId;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = key;
        e.key.keysym.mod = modifiers;
        SDL_PushEvent(&e);
        if (text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = windowId;
            SDL_strlcpy(t.text.text, text, sizeof t.text.text);
            SDL_PushEvent(&t);
        }
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    // The characters as the keyboard gives them (shifted ones included), each with its key.
    void typeText(const std::string& text)
    {
        for (const char c : text) {
            const char character[2] = {c, 0};
            if (c >= 'a' && c <= 'z')
                pushKey(SDL_Scancode(SDL_SCANCODE_A + (c - 'a')), SDL_Keycode(c), character);
            else
                pushKey(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, character);
        }
    }

    // Put back afterwards: the tests that follow choose their own video driver or expect the default.
    platform::test::ScopedEnv m_videoDriver{"SDL_VIDEODRIVER", "dummy"};
    WindowSystem system;
};

}  // namespace

TEST(MainLoop, FramesRunByStateAndRole)
{
    g_dedicatedServer = false;
    SetFrameHandlers({countMenuFrame, countGameFrame});
    struct Case {
        int16_t state;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {kGameStateMenu, {"menu+net"}}, {kGameStateInGame, {"game"}}, {11, {}}, {0, {}}, {20, {}},
    };
    for (const Case& c : cases) {
        g_frames.clear();
        g_gameState = c.state;
        const uint32_t before = g_frameCounter;
        RunFrame();
        EXPECT_EQ(g_frameCounter, before + 1) << c.state;
        EXPECT_EQ(g_frames, c.frames) << c.state;
    }
    g_dedicatedServer = true;
    for (int16_t state : {int16_t(0), kGameStateMenu, kGameStateInGame}) {
        g_frames.clear();
        g_gameState = state;
        RunFrame();
        EXPECT_EQ(g_frames, (std::vector<std::string>{"game"})) << state;
    }
    g_dedicatedServer = false;
    SetFrameHandlers({});
    g_gameState = 0;
}

TEST(MainLoop, SingleStepMeasuresAndSlowLoopSleeps)
{
    g_dedicatedServer = false;
    SetFrameHandlers({countMenuFrame, countGameFrame});
    g_gameState = kGameStateInGame;
    _rtmMgr::getInstance().enabled = false;

    g_gamePaused = 1;
    g_singleStepRequest = true;
    MainLoopStep();
    EXPECT_TRUE(g_rtmDuringFrame);
    EXPECT_FALSE(_rtmMgr::getInstance().enabled);

    // Paused without a step: the slow-loop flag does not sleep.
    g_singleStepRequest = false;
    g_debugFlags = kDebugFlagSlowLoop;
    auto start = std::chrono::steady_clock::now();
    MainLoopStep();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(g_rtmDuringFrame);

    g_gamePaused = 0;
    start = std::chrono::steady_clock::now();
    MainLoopStep();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

    g_debugFlags = 0;
    g_gameState = 0;
    SetFrameHandlers({});
    _rtmMgr::getInstance().enabled = true;
}

TEST_F(GameWindowTest, WindowOfAPlayersGame)
{
    ASSERT_NE(g_gameWindow, 0u);
    EXPECT_EQ(system.getTitle(g_gameWindow), "Brimel v1.09.8");
    EXPECT_EQ(system.getClientSize(g_gameWindow).width, 320);
    EXPECT_EQ(system.getClientSize(g_gameWindow).height, 240);
    EXPECT_TRUE(system.getStyle(g_gameWindow) & WS_POPUP);

    SetWindowStyle(g_gameWindow, true);  // full screen: unchanged
    EXPECT_TRUE(system.getStyle(g_gameWindow) & WS_POPUP);
    // The windowed style keeps the bits of 0x6F30FFFF (here clip-children and both scroll bars).
    constexpr uint32_t kKept = 0x02000000 | 0x00300000;
    system.setStyle(g_gameWindow, system.getStyle(g_gameWindow) | kKept);
    SetWindowStyle(g_gameWindow, false);
    const uint32_t style = system.getStyle(g_gameWindow);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(style, kKept | WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(system.getClientSize(g_gameWindow).width, 800);
    EXPECT_EQ(system.getClientSize(g_gameWindow).height, 600);
}

TEST_F(GameWindowTest, AltReturnPostsTheWindowModeCommand)
{
    g_modifierKeys = kModifierShift;
    system.postMessage(g_gameWindow, WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltContext);
    MainLoopStep();
    auto commands = takeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 31);
    EXPECT_EQ(commands[0].fullScreen, 1);
    EXPECT_EQ(commands[0].width, 1024);  // the full-screen record
    EXPECT_EQ(commands[0].height, 768);
    EXPECT_EQ(commands[0].styleSwitch, 1);
    EXPECT_TRUE(g_fullScreen);
    EXPECT_EQ(g_modifierKeys, 0u);

    // Back to a window, and a full-screen size the display does not offer falls back.
    system.postMessage(g_gameWindow, WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltContext);
    MainLoopStep();
    commands = takeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].fullScreen, 0);
    EXPECT_EQ(commands[0].width, 800);

    g_videoSettings.width = 1234;
    SetDisplayModeCheck([](int32_t width, int32_t) { return width != 1234; });
    system.postMessage(g_gameWindow, WM_SYSKEYDOWN, VK_RETURN, 1 | kKeyAltContext);
    MainLoopStep();
    SetDisplayModeCheck(nullptr);
    commands = takeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].width, 1024);
    EXPECT_EQ(g_videoSettings.width, 1024);
}

TEST_F(GameWindowTest, SizesAndMovesReportTheWindowMode)
{
    system.postMessage(g_gameWindow, WM_ENTERSIZEMOVE, 0, 0);
    system.postMessage(g_gameWindow, WM_SIZE, SIZE_RESTORED, makeLParam(640, 400));
    system.postMessage(g_gameWindow, WM_SIZE, SIZE_RESTORED, makeLParam(660, 420));
    MainLoopStep();
    EXPECT_TRUE(g_windowSizeMove);
    EXPECT_TRUE(takeCommands().empty());  // nothing while the move goes on
    EXPECT_EQ(g_log, "(i) [WM] size\n(i) [WM] restored\n(i) [WM] size\n(i) [WM] restored\n");

    system.postMessage(g_gameWindow, WM_EXITSIZEMOVE, 0, 0);
    MainLoopStep();
    auto commands = takeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].width, 660);
    EXPECT_EQ(commands[0].height, 420);
    EXPECT_EQ(commands[0].styleSwitch, 1);
    EXPECT_FALSE(g_windowSizeMove);

    g_log.clear();
    system.postMessage(g_gameWindow, WM_SIZE, SIZE_MAXIMIZED, makeLParam(1900, 1000));
    MainLoopStep();
    EXPECT_EQ(g_log, "(i) [WM] size\n(i) [WM] maximized\n");
    commands = takeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].width, 1900);
    EXPECT_EQ(commands[0].styleSwitch, 0);
}

TEST_F(GameWindowTest, ModifierWordFollowsTheKeys)
{
    ScopedFakeKeyState keys;
    system.postMessage(g_gameWindow, WM_KEYDOWN, VK_SHIFT, 1);
    system.postMessage(g_gameWindow, WM_KEYDOWN, VK_CONTROL, 1);
    MainLoopStep();
    EXPECT_EQ(g_modifierKeys, kModifierShift | kModifierCtrl);
    keys.fake.setKeyDown(VK_MENU, true);
    system.postMessage(g_gameWindow, WM_KEYUP, VK_SHIFT, 1);
    MainLoopStep();
    EXPECT_EQ(g_modifierKeys, kModifierCtrl | kModifierAlt);
    keys.fake.setKeyDown(VK_MENU, false);  // released outside the window
    system.postMessage(g_gameWindow, WM_MOUSEMOVE, 0, 0);
    MainLoopStep();
    EXPECT_EQ(g_modifierKeys, kModifierCtrl);
}

// The console views after each of a series of Tab presses, as "hidden", "debugger" or "console".
static std::vector<std::string> consoleViewsAfterTabs(int32_t devLevel, uint32_t modifiers, int32_t presses)
{
    g_devLevel = devLevel;
    g_debuggerView = false;
    g_consoleView = false;
    std::vector<std::string> views;
    for (int32_t i = 0; i < presses; ++i) {
        g_modifierKeys = modifiers;
        InputWndHandler(g_gameWindow, WM_KEYDOWN, VK_TAB, 1);
        views.push_back(g_debuggerView ? "debugger" : g_consoleView ? "console" : "hidden");
    }
    g_devLevel = 0;
    g_debuggerView = false;
    g_consoleView = false;
    return views;
}

TEST_F(GameWindowTest, CtrlTabCyclesTheConsoleViewsForADeveloper)
{
    const std::vector<std::string> unchanged(4, "hidden");
    EXPECT_EQ(consoleViewsAfterTabs(9, kModifierCtrl, 4), unchanged);
    EXPECT_EQ(consoleViewsAfterTabs(10, 0, 4), unchanged);
    EXPECT_EQ(consoleViewsAfterTabs(10, kModifierShift, 4), unchanged);
    EXPECT_EQ(consoleViewsAfterTabs(10, kModifierCtrl, 4),
              (std::vector<std::string>{"debugger", "console", "hidden", "debugger"}));
}

TEST_F(GameWindowTest, CtrlVPastesTheClipboardIntoTheShownConsole)
{
    FakeClipboard fake;
    setClipboard(&fake);
    const std::string text = "say hello!";
    fake.setText(text);

    // The characters the window finds waiting, taken off the queue.
    const auto waitingChars = [this] {
        std::string chars;
        WindowMessage m;
        while (system.peekMessage(m, WM_CHAR, WM_CHAR))
            chars += char(m.wParam);
        return chars;
    };
    waitingChars();

    g_consoleView = true;
    g_modifierKeys = kModifierCtrl;
    InputWndHandler(g_gameWindow, WM_KEYDOWN, 'V', 1);
    EXPECT_EQ(waitingChars(), text);

    // Without Ctrl, V pastes nothing; without a console view the text goes to the GUI instead.
    g_modifierKeys = 0;
    InputWndHandler(g_gameWindow, WM_KEYDOWN, 'V', 1);
    EXPECT_EQ(waitingChars(), "");
    g_consoleView = false;
    g_modifierKeys = kModifierCtrl;
    InputWndHandler(g_gameWindow, WM_KEYDOWN, 'V', 1);
    EXPECT_EQ(waitingChars().find(text), std::string::npos);

    // An empty clipboard pastes nothing.
    g_consoleView = true;
    fake.clear();
    InputWndHandler(g_gameWindow, WM_KEYDOWN, 'V', 1);
    EXPECT_EQ(waitingChars(), "");
    g_consoleView = false;
    setClipboard(nullptr);
}

// Typing into the shown console as SDL delivers it: a key event with the text event of its
// characters. The characters reach the console's input line, Enter runs the line, and what the
// line prints shows in the console's body.
TEST_F(GameWindowTest, TypedCharactersReachTheConsoleAndEnterRunsTheLine)
{
    InitWindowLibrary();
    // Glyphs for the printable characters; the game's presentation comes back afterwards.
    zq::test::FakePresentation presentation;
    struct Restore {
        IWindowPresentation* game = WindowPresentation();
        ~Restore()
        {
            SetWindowPresentation(game);
            g_consoleView = false;
            DbgConsole()->setDefaultContext(&shellScripts().console.engine());
        }
    } restore;
    SetWindowPresentation(&presentation);
    CDbgConsole& console = *DbgConsole();
    SetDebugWindow(kDebugConsoleWindow, &console);
    // The context script sets its variable and sleeps: its thread stays. Its slices end by the
    // clock, so it runs until it sleeps, however busy the machine.
    CScript context;
    ASSERT_TRUE(context.setDirectCode("int total;\ntotal = 5;\nthread::sleep(1000000);\n") && context.compile())
        << context.getError();
    ASSERT_TRUE(context.start(nullptr));
    ASSERT_TRUE(zq::test::processUntilSettled(context));
    ASSERT_EQ(context.threads.count(), 1);
    ASSERT_FALSE(context.threads.at(0)->isAwake());
    console.setDefaultContext(&context);

    // Without a console view the characters go to the GUI, not to the console.
    typeText("lost");
    MainLoopStep();
    EXPECT_EQ(std::string(console.inputLine().lineText(console.inputLine().lastLine())), "");

    g_consoleView = true;
    typeText("print(total * 3);");
    MainLoopStep();
    CInputLineWindow& line = console.inputLine();
    EXPECT_STREQ(line.lineText(line.lastLine()), "print(total * 3);");

    const int32_t bodyLines = console.body().lastLine();
    pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, nullptr);
    MainLoopStep();
    std::string body;
    for (int32_t i = bodyLines; i <= console.body().lastLine(); ++i)
        body += std::string(console.body().lineText(i)) + "\n";
    EXPECT_NE(body.find(">>print(total * 3);\n15 \n"), std::string::npos) << body;
    EXPECT_STREQ(line.lineText(line.lastLine()), "") << "a fresh line waits";

}

namespace {

// A key binding that counts the keys offered to it.
class CountingBinding : public CKeyBinding {
public:
    explicit CountingBinding(int32_t& count) : CKeyBinding('K', "", 0), m_count(count) {}
    bool onKey(char, int32_t) override
    {
        ++m_count;
        return true;
    }

private:
    int32_t& m_count;
};

}  // namespace

// In a level a developer's keys (developer key mode: level 10 and Num Lock) reach the script key
// bindings and the developer keys, but not while a console view is shown: what is typed there is
// the console's.
TEST_F(GameWindowTest, KeysTypedIntoAShownConsoleDoNotReachTheGamesKeys)
{
    int32_t offered = 0;
    g_keyBindings.add(std::make_unique<CountingBinding>(offered));
    struct Restore {
        ~Restore()
        {
            _datastream none(4);
            g_keyBindings.load(none);
            g_consoleView = false;
            g_devLevel = 0;
            g_gameState = kGameStateMenu;
        }
    } restore;
    g_devLevel = kDevLevelKeys;
    g_gameState = kGameStateInGame;
    const struct {
        bool console;
        int32_t offered;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        offered = 0;
        g_consoleView = c.console;
        pushKey(SDL_SCANCODE_K, SDLK_k, "k", KMOD_NUM);
        MainLoopStep();
        EXPECT_EQ(offered, c.offered) << "console shown: " << c.console;
    }
}

// At developer level 10 Ctrl+Tab twice shows the console view; a typed line runs in the console
// engine: its listing of the sound commands (a log text) and the shell's exit status, which only a
// typed line may ask for, show in the console's body.
TEST_F(GameWindowTest, AtDeveloperLevelTenTheConsoleListsCommandsAndRunsTheShellForATypedLine)
{
    InitWindowLibrary();
    zq::test::FakePresentation presentation;
    const int16_t mode = g_logMode;
    struct Restore {
        IWindowPresentation* game = WindowPresentation();
        int16_t logMode;
        ~Restore()
        {
            SetWindowPresentation(game);
            g_consoleView = false;
            g_debuggerView = false;
            g_devLevel = 0;
            g_logMode = logMode;
            DbgConsole()->setDefaultContext(&shellScripts().console.engine());
        }
    } restore{WindowPresentation(), mode};
    SetWindowPresentation(&presentation);
    CDbgConsole& console = *DbgConsole();
    SetDebugWindow(kDebugConsoleWindow, &console);
    CScriptDbgConsole engine;
    ASSERT_TRUE(engine.setDirectCode("int ready;\n") && engine.compile()) << engine.getError();
    ASSERT_TRUE(engine.start(nullptr));
    engine.process(16);
    console.setDefaultContext(&engine);
    g_logMode = kLogConsole;
    setLogOutputHook(LogWriteText);

    g_devLevel = kDevLevelKeys;
    for (int i = 0; i < 2; ++i) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(system.sdlWindow(g_gameWindow)));
        down.key.state = SDL_PRESSED;
        down.key.keysym.scancode = SDL_SCANCODE_LCTRL;
        down.key.keysym.sym = SDLK_LCTRL;
        down.key.keysym.mod = KMOD_LCTRL;
        SDL_PushEvent(&down);
        pushKey(SDL_SCANCODE_TAB, SDLK_TAB, nullptr, KMOD_LCTRL);
        down.type = SDL_KEYUP;
        down.key.state = SDL_RELEASED;
        down.key.keysym.mod = 0;
        SDL_PushEvent(&down);
        MainLoopStep();
    }
    ASSERT_TRUE(g_consoleView) << "the second Ctrl+Tab shows the console alone";
    ASSERT_FALSE(g_debuggerView);

    const int32_t bodyLines = console.body().lastLine();
    // The line and its Enter within one frame, as a quick typist gives them.
    typeText("con_showcmds(\"snd\"); print(\"shell \", system(\"exit 3\"), \"\\n\");");
    pushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, nullptr);
    MainLoopStep();
    setLogOutputHook(captureLog);
    std::string body;
    for (int32_t i = bodyLines; i <= console.body().lastLine(); ++i)
        body += std::string(console.body().lineText(i)) + "\n";
    const size_t listing = body.find("Console commands: snd\n");
    ASSERT_NE(listing, std::string::npos) << body;
    EXPECT_LT(listing, body.find("snd::setEvent")) << body;
    EXPECT_LT(body.find("snd::load "), body.find("snd::setMaxPan")) << body;
    EXPECT_NE(body.find("shell 3 \n"), std::string::npos) << body;
    EXPECT_EQ(body.find("refused"), std::string::npos) << body;
}

// The log's lines show in the console window besides the terminal: at once from the thread that
// made the console, at the next frame's drawing from any other thread; a line given in pieces
// stays one line.
TEST_F(GameWindowTest, TheLogsLinesShowInTheConsoleWindow)
{
    InitWindowLibrary();
    CDbgConsole& console = *DbgConsole();
    const int16_t mode = g_logMode;
    g_logMode = kLogConsole;
    setLogOutputHook(LogWriteText);
    const auto body = [&console] {
        std::string text;
        for (int32_t i = 0; i <= console.body().lastLine(); ++i)
            text += std::string(console.body().lineText(i)) + "\n";
        return text;
    };
    dbgLog("[test] the main thread's line, ");
    dbgLog("in two pieces\n");
    EXPECT_NE(body().find("[test] the main thread's line, in two pieces\n"), std::string::npos) << body();
    std::thread([] { dbgLog("[test] another thread's line\n"); }).join();
    EXPECT_EQ(body().find("[test] another thread's line"), std::string::npos) << "not before the frame";
    DrawConsoleWindow();
    EXPECT_NE(body().find("[test] another thread's line\n"), std::string::npos) << body();
    setLogOutputHook(captureLog);
    g_logMode = mode;
}

TEST_F(GameWindowTest, KeyMessagesReachTheWindowBeforeMouseMessages)
{
    static std::vector<uint32_t> seen;
    seen.clear();
    WindowClass spy;
    spy.name = "spy";
    spy.proc = [](WindowHandle, uint32_t message, uint64_t, int64_t) -> int64_t {
        seen.push_back(message);
        return 0;
    };
    ASSERT_TRUE(system.registerClass(spy));
    WindowCreateInfo info;
    info.className = "spy";
    info.width = 10;
    info.height = 10;
    const WindowHandle w = system.createWindow(info);
    ASSERT_NE(w, 0u);
    MainLoopStep();
    seen.clear();
    system.postMessage(w, WM_PAINT, 0, 0);
    system.postMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(3, 4));
    system.postMessage(w, WM_KEYDOWN, VK_SPACE, 1);
    system.postMessage(w, WM_MOUSEMOVE, 0, 0);
    system.postMessage(w, WM_KEYUP, VK_SPACE, 1);
    MainLoopStep();
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_PAINT}));

    // The ends of the two ranges: 0x100 … 0x109 and 0x200 … 0x20E; their neighbours are the rest.
    seen.clear();
    for (uint32_t message : {0x0FFu, 0x10Au, 0x20Fu, 0x20Eu, 0x109u, 0x200u, 0x100u})
        system.postMessage(w, message, 0, 0);
    MainLoopStep();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x109, 0x100, 0x20E, 0x200, 0x0FF, 0x10A, 0x20F}));
}

TEST_F(GameWindowTest, MouseMessagesReachTheMouseAndThroughItTheMenusHandlers)
{
    // Loading writes the expanded description below the write root: the test's own folder.
    zq::test::GameFolder folder;
    folder.write("GUI/main_menu.txt",
                 "panel screen { size 100 100 position 0 0 button b { size 10 10 position 0 0 } }");
    g_guiManager = std::make_unique<GuiManager>(nullptr);
    ASSERT_TRUE(g_guiManager->load());
    ASSERT_TRUE(g_guiManager->showPanel("screen"));
    Widget* button = g_guiManager->getWidget("screen.b");
    ASSERT_NE(button, nullptr);
    SetFrameHandlers({});
    g_gameState = kGameStateMenu;
    SetMenuMouseHandlers();
    g_viewX = 100;
    g_viewY = 200;
    g_mouse.reset();
    system.postMessage(g_gameWindow, WM_MOUSEMOVE, 0, makeLParam(3, 4));
    system.postMessage(g_gameWindow, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(3, 4));
    system.postMessage(g_gameWindow, WM_LBUTTONUP, 0, makeLParam(3, 4));
    MainLoopStep();
    // The press and the release at (3, 4) reached the menu's button.
    EXPECT_TRUE(button->isHovered());
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(g_dragStartX, 103);
    EXPECT_EQ(g_dragStartY, 204);
    DestroyGuiManager();
    g_mouse.clearHandlers();
    g_viewX = 0;
    g_viewY = 0;
    g_gameState = 0;
}

TEST_F(GameWindowTest, ClosingTheWindowRunsTheExitSequence)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setLogOutputHook([](const char* text) { std::fputs(text, stderr); });
            system.postMessage(g_gameWindow, WM_CLOSE, 0, 0);
            MainLoopStep();
        },
        ::testing::ExitedWithCode(0), "Entering GameExit\\(\\)[^$]*Updating logs\\(\\)");
}

// A dedicated server has no fade to wait for: the exit command ends it at the main loop's next step.
TEST(MainLoop, TheExitCommandEndsADedicatedServerAtItsNextStep)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setLogOutputHook([](const char* text) { std::fputs(text, stderr); });
            g_dedicatedServer = true;
            SetFrameHandlers({});
            _datastream payload(16);
            payload << int32_t(GCC_EXITGAME);
            payload.rewind();
            OnGameControlCommand(kGameControlChannelId, payload, nullptr);
            MainLoopStep();
            std::fputs("still running\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "Entering GameExit\\(\\)[^$]*Updating logs\\(\\)");
    g_dedicatedServer = false;
}

namespace {

std::FILE* g_exitLog = nullptr;

void exitLog(const char* text)
{
    std::fputs(text, g_exitLog);
    std::fflush(g_exitLog);
}

void mark(const char* name)
{
    std::fprintf(g_exitLog, "<%s>\n", name);
    std::fflush(g_exitLog);
}

using zq::platform::test::readFile;

// Runs GameExit in a child with every service recording itself; answers the log it wrote.
std::string exitLogOf(bool dedicated, const std::string& folder, int& status)
{
    const std::string logPath = folder + "/exit.log";
    const pid_t pid = fork();
    if (pid == 0) {
        g_exitLog = std::fopen(logPath.c_str(), "w");
        setLogOutputHook(exitLog);
        g_dedicatedServer = dedicated;
        GameExitServices s;
        s.leaveSession = [] { mark("leave"); };
        s.shutdownNetwork = [] { mark("network"); };
        s.destroyGui = [] { mark("gui"); };
        s.deleteAllObjects = [] { mark("objects"); };
        s.stopSounds = [] { mark("sounds"); };
        SetGameExitServices(s);
        SetQuickSavePath(folder + "/savegames/q0.sg");
        GameExit();
    }
    waitpid(pid, &status, 0);
    return readFile(logPath);
}

}  // namespace

TEST(GameExit, StepsAndLogLinesInOrder)
{
    platform::test::TempFolder folder;
    std::filesystem::create_directories(folder.path() + "/savegames");
    std::ofstream(folder.path() + "/savegames/q0.sg") << "quick";
    std::ofstream(folder.path() + "/savegames/s1.sg") << "kept";

    int status = 0;
    std::string log = exitLogOf(false, folder.path(), status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(log,
              "<leave>\n<network>\n<gui>\n"
              "\n\n** Entering GameExit()...\n*******************************\n"
              "<leave>\n<objects>\n"
              "Releasing gfx caches...\nUnloading dynamic gfx...\nUnloading standard gfx...\n"
              "Unloading standard 3d gfx...\nDeleting route map...\nDeleting add map...\n"
              "Fade out and stop sounds...\n<sounds>\nReleaseCDSound()...\nClipCursor()...\n"
              "Updating logs()...\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/savegames/q0.sg"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/savegames/s1.sg"));

    log = exitLogOf(true, folder.path(), status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(log.find("*******************************\nFreeing dedicated log...\n<leave>"), std::string::npos) << log;
    EXPECT_EQ(log.find("Fade out and stop sounds"), std::string::npos);
}

TEST(ServerStatus, Lines)
{
    EXPECT_STREQ(FormatServerStatus(60, 1234, 0, -1).text(),
                 "  vfps:       60\n  objs:     1234\n pobjs:        0\n rsreq:       -1\n");
}

TEST_F(GameWindowTest, ProgressLinesKeepTheWindowAlive)
{
    static std::vector<std::string> lines;
    lines.clear();
    SetProgressConsole([](const char* line) { lines.push_back(line); });
    system.postMessage(g_gameWindow, WM_SIZE, SIZE_RESTORED, makeLParam(700, 500));
    ProgressPrintInt(42, "loading %d%%\n");
    ProgressPrintStr("map1", "map: %s\n");
    SetProgressConsole(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"loading 42%\n", "map: map1\n"}));
    EXPECT_EQ(g_windowClientWidth, 700);  // the waiting message was dispatched
    EXPECT_EQ(system.queue().size(), 0u);
}

// A dedicated server's progress lines reach its console text, which follows the newest lines as
// far as the window's height shows them.
TEST_F(GameWindowTest, TheDedicatedServersProgressLinesFillItsConsoleText)
{
    g_dedicatedServer = true;
    ConsoleBufferInit();
    system.postMessage(g_gameWindow, WM_SIZE, SIZE_RESTORED, makeLParam(700, 13 * 3));
    PumpMessages();
    ProgressPrintStr("map1", "map: %s\n");
    ProgressPrintInt(7, "players: %d\n");
    const std::string text = ConsoleBufferGetText();
    ConsoleBufferFree();
    g_dedicatedServer = false;
    EXPECT_EQ(text, "map: map1\nplayers: 7\n");
}
