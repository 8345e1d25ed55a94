/*
 * Drives the window system through SDL's dummy video driver and checks the Win32-style messages
 * and key states that come out. Tests push SDL events with the fixture's helpers; peekMessage
 * turns them into messages, which a test either takes unseen by the window procedure or dispatches
 * to recordingProc, which logs them in g_seen. The fixture builds a fresh system and one game
 * window per test and throws away the messages of their creation. The system is a single running
 * instance, so it has to be shut down before another can start.
 */
#include "platform/input/keystate.h"
#include "platform/input/sdlkeys.h"
#include "platform/input/virtualkeys.h"
#include "platform/msgbox/sdlmsgbox.h"
#include "platform/process/termination.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "platform/window/displayconnection.h"
#include "platform/window/messagequeue.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zq::platform;

namespace {

struct Seen {
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

// Globals, because the window procedure is a plain function and gets no pointer to the fixture.
std::vector<Seen> g_seen;
WindowSystem* g_system = nullptr;

int64_t recordingProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    g_seen.push_back({message, wParam, lParam});
    // Only WM_CLOSE goes on to the default handling, which destroys the window and so calls this
    // procedure again with WM_DESTROY. The message is recorded before that nested call, which
    // keeps the log in the order close, destroy.
    if (message == WM_CLOSE)
        return g_system->defWindowProc(window, message, wParam, lParam);
    return 0;
}

// A window system on SDL's dummy video driver with one game window, as a player's game makes it.
class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hint must be set before init opens the video driver, and the class must be
        // registered before createWindow names it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_TRUE(system.init());
        g_system = &system;
        g_seen.clear();
        WindowClass cls;
        cls.name = "zqGameClass";
        cls.style = CS_HREDRAW | CS_VREDRAW;
        cls.proc = recordingProc;
        ASSERT_TRUE(system.registerClass(cls));
        WindowCreateInfo info;
        info.className = "zqGameClass";
        info.title = "Brimel v1.09.8";
        info.style = WS_POPUP | WS_VISIBLE;
        info.width = 320;
        info.height = 240;
        window = system.createWindow(info);
        ASSERT_NE(window, 0u);
        // Creating the window sends messages of its own. They are dispatched and then cleared, so
        // that g_seen starts empty and holds only what the test causes.
        drain();
        g_seen.clear();
    }

    void TearDown() override
    {
        system.shutdown();
        // Cleared after shutdown, so the pointer is still valid for any message handled while the
        // system goes down.
        g_system = nullptr;
    }

    // Takes every waiting message and dispatches it.
    void drain()
    {
        // A range of 0 to 0 means no filter. Unlike takeAll, this hands the messages to the window
        // procedure, so use it when g_seen is to be checked.
        WindowMessage m;
        while (system.peekMessage(m, 0, 0))
            system.dispatchMessage(m);
    }

    // Pushed events need this id: those carrying another window's id are left in SDL's queue and
    // never become messages.
    uint32_t sdlId() const { return SDL_GetWindowID(static_cast<SDL_Window*>(system.sdlWindow(window))); }

    // Puts an event in the queue without touching SDL's own keyboard state. Num Lock is therefore
    // told through mod, and both the keypad mapping and isNumLockOn depend on it.
    void pushKey(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = sdlId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    // Belongs right after the pushKey of the key that typed the text, as the characters are tied
    // to that key. The text is UTF-8 and is cut to fit the event's fixed array.
    void pushText(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = sdlId();
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }

    void pushButton(bool down, uint8_t button, int x, int y, uint8_t clicks = 1)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = sdlId();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }

    void pushWindowEvent(uint8_t event, int32_t a = 0, int32_t b = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = sdlId();
        e.window.event = event;
        e.window.data1 = a;
        e.window.data2 = b;
        SDL_PushEvent(&e);
    }

    // Only removes messages from the queue; nothing is translated or dispatched, so no characters
    // appear and g_seen stays as it was. Messages outside the range wait for a later call.
    std::vector<WindowMessage> takeAll(uint32_t first = 0, uint32_t last = 0)
    {
        std::vector<WindowMessage> out;
        WindowMessage m;
        while (system.peekMessage(m, first, last))
            out.push_back(m);
        return out;
    }

    // What the main loop does for a frame: the keys tapped before it are forgotten, then every
    // message is taken.
    std::vector<WindowMessage> nextFrame()
    {
        system.keys().newFrame();
        return takeAll();
    }

    WindowSystem system;
    WindowHandle window = 0;
};

}  // namespace

TEST(MessageQueue, TakesTheFirstMessageOfARange)
{
    MessageQueue q;
    for (uint32_t msg : {WM_MOUSEMOVE, WM_PAINT, WM_KEYDOWN, WM_LBUTTONDOWN, WM_CHAR})
        q.post({1, msg, 0, 0, 0, 0});
    WindowMessage m;
    // The keyboard range skips the mouse move and the paint posted earlier and gives the key-down,
    // then the character, then nothing. The mouse range finds the move next, so the paint and the
    // button press are left for removeWindow to clear.
    ASSERT_TRUE(q.take(m, WM_KEYFIRST, WM_KEYLAST));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_TRUE(q.take(m, WM_KEYFIRST, WM_KEYLAST));
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_FALSE(q.take(m, WM_KEYFIRST, WM_KEYLAST));
    ASSERT_TRUE(q.take(m, WM_MOUSEFIRST, WM_MOUSELAST));
    EXPECT_EQ(m.message, WM_MOUSEMOVE);
    EXPECT_TRUE(q.contains(1, WM_PAINT));
    q.removeWindow(1);
    EXPECT_EQ(q.size(), 0u);
}

TEST(SdlKeys, VirtualKeyTable)
{
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        uint16_t mod;
        int32_t vk;
        bool extended;
    };
    // Letters follow the symbol and digits follow the position, as the key that types an ampersand
    // still counts as '1'. Keypad digits depend on Num Lock: KP_4 is a number with it and the left
    // arrow without it. The extended flag separates keys that share a code, such as the two Enter
    // keys or the arrow from the keypad's arrow. A key without a mapping gives code 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 0, 'A', false},
        {SDL_SCANCODE_Y, SDLK_z, 0, 'Z', false},  // a German layout: the Z key sits where Y is
        {SDL_SCANCODE_1, SDLK_AMPERSAND, 0, '1', false},
        {SDL_SCANCODE_0, SDLK_0, 0, '0', false},
        {SDL_SCANCODE_F1, SDLK_F1, 0, VK_F1, false},
        {SDL_SCANCODE_F12, SDLK_F12, 0, VK_F12, false},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, VK_RETURN, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, VK_RETURN, true},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, VK_CONTROL, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, VK_CONTROL, true},
        {SDL_SCANCODE_LALT, SDLK_LALT, 0, VK_MENU, false},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, VK_SHIFT, false},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, VK_LEFT, true},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, VK_NUMPAD0 + 4, false},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, 0, VK_LEFT, false},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, VK_DECIMAL, false},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, VK_DELETE, false},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, VK_OEM_3, false},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, 0, VK_OEM_MINUS, false},
        {SDL_SCANCODE_TAB, SDLK_TAB, 0, VK_TAB, false},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, VK_ESCAPE, false},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, VK_PRIOR, true},
        {SDL_SCANCODE_MUTE, SDLK_MUTE, 0, 0, false},
    };
    for (const Case& c : cases) {
        const VirtualKey vk = virtualKeyFromSdl(c.sc, c.sym, c.mod);
        EXPECT_EQ(vk.code, c.vk) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
        EXPECT_EQ(vk.extended, c.extended) << SDL_GetScancodeName(c.sc);
    }
}

TEST_F(WindowSystemTest, CreationSendsCreateAndSizeFirst)
{
    g_seen.clear();
    WindowCreateInfo info;
    info.className = "zqGameClass";
    info.title = "Brimel v1.09.8 - ded.Server";
    info.exStyle = WS_EX_TOOLWINDOW;
    info.style = WS_VISIBLE | WS_BORDER | WS_SYSMENU | WS_THICKFRAME;
    info.x = 40;
    info.y = 50;
    info.width = 480;
    info.height = 480;
    const WindowHandle server = system.createWindow(info);
    ASSERT_NE(server, 0u);
    // Nothing has been pumped yet, so these messages reached the procedure from inside
    // createWindow itself.
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_CREATE);
    EXPECT_EQ(g_seen[1].message, WM_SIZE);
    // The low word is the width and the high word the height. The requested 480 by 480 is the
    // client size, with nothing taken off for the border.
    EXPECT_EQ(lowWord(g_seen[1].lParam), 480);
    EXPECT_EQ(highWord(g_seen[1].lParam), 480);
    EXPECT_EQ(system.getTitle(server), "Brimel v1.09.8 - ded.Server");
    EXPECT_EQ(system.getClientSize(server).width, 480);
    EXPECT_TRUE(system.getStyle(server) & WS_VISIBLE);
    EXPECT_TRUE(system.getStyle(server) & WS_THICKFRAME);

    EXPECT_EQ(system.getTitle(window), "Brimel v1.09.8");
    EXPECT_EQ(system.getClientSize(window).width, 320);
    EXPECT_EQ(system.getClientSize(window).height, 240);
    // The second window must not take over as main window or change the first one's title and
    // size.
    EXPECT_EQ(system.mainWindow(), window);

    WindowCreateInfo unknown = info;
    unknown.className = "noSuchClass";
    EXPECT_EQ(system.createWindow(unknown), 0u);
}

TEST_F(WindowSystemTest, KeyboardPassComesBeforeTheMousePass)
{
    pushButton(true, SDL_BUTTON_LEFT, 10, 20);
    pushKey(true, SDL_SCANCODE_SPACE, SDLK_SPACE);
    system.postMessage(window, WM_USER + 1, 0, 0);
    pushButton(false, SDL_BUTTON_LEFT, 11, 21);
    pushKey(false, SDL_SCANCODE_SPACE, SDLK_SPACE);

    // This first call already moves all the pushed events into the message queue. The mouse
    // messages and the posted one stay there until a pass asks for their range, although the
    // button press came first.
    const auto keys = takeAll(WM_KEYFIRST, WM_KEYLAST);
    const auto mouse = takeAll(WM_MOUSEFIRST, WM_MOUSELAST);
    const auto rest = takeAll();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, WM_KEYDOWN);
    EXPECT_EQ(keys[0].wParam, uint64_t(VK_SPACE));
    EXPECT_EQ(keys[0].lParam, 1);
    EXPECT_EQ(keys[1].message, WM_KEYUP);
    // The 1 is the repeat count. A release also says that the key was down before and is now going
    // up.
    EXPECT_EQ(keys[1].lParam, 1 | kKeyPreviousDown | kKeyTransitionUp);
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(mouse[0].wParam, MK_LBUTTON);
    EXPECT_EQ(lowWord(mouse[0].lParam), 10);
    EXPECT_EQ(highWord(mouse[0].lParam), 20);
    EXPECT_EQ(mouse[1].message, WM_LBUTTONUP);
    // The flags describe the buttons after the event: a press includes its own button, and a
    // release no longer does.
    EXPECT_EQ(mouse[1].wParam, 0u);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].message, WM_USER + 1);
}

TEST_F(WindowSystemTest, KeyStateFollowsTheEvents)
{
    // The game polls through this interface, and it has to agree with the messages the window
    // system gives out.
    const IKeyState& keys = keyState();
    pushKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    pushKey(true, SDL_SCANCODE_1, SDLK_1);
    nextFrame();
    EXPECT_TRUE(keys.isKeyDown(VK_CONTROL));
    EXPECT_TRUE(keys.isKeyDown(VK_LCONTROL));
    EXPECT_FALSE(keys.isKeyDown(VK_RCONTROL));
    EXPECT_TRUE(keys.isKeyDown('1'));

    // The generic Ctrl stays down while the other side is held.
    pushKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL);
    pushKey(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    nextFrame();
    EXPECT_TRUE(keys.isKeyDown(VK_CONTROL));
    pushKey(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL);
    pushKey(false, SDL_SCANCODE_1, SDLK_1);
    nextFrame();
    EXPECT_FALSE(keys.isKeyDown(VK_CONTROL));
    EXPECT_FALSE(keys.isKeyDown('1'));

    // Num Lock comes with the key modifiers.
    pushKey(true, SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM);
    auto msgs = nextFrame();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].wParam, uint64_t(VK_NUMPAD0 + 1));
    EXPECT_TRUE(keys.isNumLockOn());
    pushKey(false, SDL_SCANCODE_KP_1, SDLK_KP_1, 0);
    msgs = nextFrame();
    EXPECT_FALSE(keys.isNumLockOn());
    // Num Lock went off while the key was held: the release lets go of the code it went down as.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_KEYUP);
    EXPECT_EQ(msgs[0].wParam, uint64_t(VK_NUMPAD0 + 1));
    EXPECT_FALSE(keys.isKeyDown(VK_NUMPAD0 + 1));
    // Without Num Lock the same key maps to VK_END. Working out the code anew at the release would
    // let go of the wrong key and leave the numpad 1 held for good.
    EXPECT_FALSE(keys.isKeyDown(VK_END));

    // Mouse buttons are keys too; losing the focus lets go of everything.
    pushButton(true, SDL_BUTTON_RIGHT, 5, 5);
    pushKey(true, SDL_SCANCODE_W, SDLK_w);
    nextFrame();
    EXPECT_TRUE(keys.isKeyDown(VK_RBUTTON));
    EXPECT_TRUE(keys.isKeyDown('W'));
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    msgs = nextFrame();
    EXPECT_FALSE(keys.isKeyDown(VK_RBUTTON));
    EXPECT_FALSE(keys.isKeyDown('W'));
    // The presses were taken in the frame before, so these three messages come from the loss of
    // focus alone.
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[1].message, WM_ACTIVATE);
    EXPECT_EQ(msgs[2].message, WM_ACTIVATEAPP);
    EXPECT_EQ(msgs[2].wParam, 0u);

    // A key tapped between two frames (down and up in one pump) reads as down for that frame's
    // polls, and as up from the next frame on; the window layer's own flags see it up at once.
    pushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    pushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    msgs = nextFrame();
    ASSERT_EQ(msgs.size(), 2u);
    // nextFrame forgets old taps before it takes the messages, so the tap pumped just now is still
    // visible to polls.
    EXPECT_TRUE(keys.isKeyDown(VK_RETURN));
    EXPECT_FALSE(system.keys().isHeld(VK_RETURN));
    // No event is waiting here; the new frame alone ends the tap.
    nextFrame();
    EXPECT_FALSE(keys.isKeyDown(VK_RETURN));
}

TEST_F(WindowSystemTest, AltMakesSystemKeys)
{
    pushKey(true, SDL_SCANCODE_LALT, SDLK_LALT);
    pushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    pushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    pushKey(false, SDL_SCANCODE_LALT, SDLK_LALT);
    pushKey(true, SDL_SCANCODE_F10, SDLK_F10);
    pushKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    pushKey(true, SDL_SCANCODE_LALT, SDLK_LALT);
    pushKey(true, SDL_SCANCODE_X, SDLK_x);
    const auto msgs = takeAll();
    // Eight events give eight messages, so each index below matches one push above.
    ASSERT_EQ(msgs.size(), 8u);
    EXPECT_EQ(msgs[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(msgs[0].wParam, uint64_t(VK_MENU));
    EXPECT_EQ(msgs[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(msgs[1].wParam, uint64_t(VK_RETURN));
    EXPECT_TRUE(msgs[1].lParam & kKeyAltContext);
    EXPECT_EQ(msgs[2].message, WM_SYSKEYUP);
    // Alt's own release is still a system key, although it ends the state that made the others so.
    EXPECT_EQ(msgs[3].message, WM_SYSKEYUP);
    EXPECT_EQ(msgs[3].wParam, uint64_t(VK_MENU));
    EXPECT_EQ(msgs[4].message, WM_SYSKEYDOWN);  // F10 alone
    EXPECT_EQ(msgs[5].message, WM_KEYDOWN);     // Ctrl
    // Once Ctrl is down, Alt no longer makes system keys: Alt itself and the X after it arrive as
    // plain key-downs.
    EXPECT_EQ(msgs[6].message, WM_KEYDOWN);     // Alt with Ctrl held
    EXPECT_EQ(msgs[7].message, WM_KEYDOWN);     // Ctrl+Alt+X
    EXPECT_EQ(msgs[7].wParam, uint64_t('X'));
}

TEST_F(WindowSystemTest, TranslatePostsTheCharactersOfAKey)
{
    pushKey(true, SDL_SCANCODE_E, SDLK_e);
    pushText("\xC3\xA9");  // U+00E9
    pushKey(true, SDL_SCANCODE_E, SDLK_e, 0, true);
    pushText("\xE2\x82\xAC");  // a character beyond 8 bits
    pushKey(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    auto keys = takeAll(WM_KEYFIRST, WM_KEYLAST);
    // The two texts do not show up here. Their characters are kept with their keys until those are
    // translated, so the keyboard range holds just the three key-downs.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[1].lParam & kKeyPreviousDown);  // the repeat
    for (const WindowMessage& m : keys)
        system.translateMessage(m);
    const auto chars = takeAll(WM_CHAR, WM_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    // Two UTF-8 bytes become the single character 0xE9. The next one does not fit into 8 bits and
    // turns into a question mark.
    EXPECT_EQ(chars[0].wParam, 0xE9u);
    EXPECT_EQ(chars[1].wParam, uint64_t('?'));
    // No text was pushed for Backspace; its character 8 comes from translating the key itself.
    EXPECT_EQ(chars[2].wParam, 8u);

    // A key that is not translated gives no WM_CHAR: only its translation posts its characters.
    pushKey(true, SDL_SCANCODE_F, SDLK_f);
    pushText("f");
    // Takes the key-down without translating it, and its text is lost with it.
    takeAll();
    EXPECT_TRUE(takeAll(WM_CHAR, WM_CHAR).empty());

    // Ctrl+V gives the control character 22.
    pushKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    pushKey(true, SDL_SCANCODE_V, SDLK_v);
    keys = takeAll();
    // keys[0] is Ctrl and keys[1] is V. No text is pushed, so the 22 has to come from the key: V
    // is the 22nd letter.
    system.translateMessage(keys[1]);
    const auto ctrlV = takeAll();
    ASSERT_EQ(ctrlV.size(), 1u);
    EXPECT_EQ(ctrlV[0].wParam, 22u);
}

// Keys typed within one frame, taken and translated one by one as the main loop does: each key's
// characters come before the keys that followed it, so a line's Enter (which acts on its key-down)
// and Backspace come after the letters typed before them.
TEST_F(WindowSystemTest, AKeysCharactersComeBeforeTheKeysThatFollowedIt)
{
    // A null text is for keys whose character comes from the key itself, like Backspace and Enter.
    const auto type = [this](SDL_Scancode sc, SDL_Keycode sym, const char* text) {
        pushKey(true, sc, sym);
        if (text)
            pushText(text);
        pushKey(false, sc, sym);
    };
    type(SDL_SCANCODE_O, SDLK_o, "o");
    type(SDL_SCANCODE_K, SDLK_k, "k");
    type(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, nullptr);
    type(SDL_SCANCODE_RETURN, SDLK_RETURN, nullptr);
    std::string order;
    WindowMessage m;
    while (system.peekMessage(m, WM_KEYFIRST, WM_KEYLAST)) {
        // Translated before it is looked at, so that the characters are already waiting when the
        // next message is peeked.
        system.translateMessage(m);
        if (m.message == WM_CHAR)
            order += m.wParam == 8 ? std::string("<bs>") : m.wParam == 13 ? std::string("<cr>") : std::string(1, char(m.wParam));
        else if (m.message == WM_KEYDOWN)
            order += "[" + std::to_string(m.wParam) + "]";
    }
    // The numbers are the key codes of O, K, Backspace and Enter; key-ups are left out. Had the
    // characters been added at the end of the queue, the result would be
    // "[79][75][8][13]ok<bs><cr>", with Enter acting before the letters exist.
    EXPECT_EQ(order, "[79]o[75]k[8]<bs>[13]<cr>");
}

TEST_F(WindowSystemTest, CloseRunsThroughTheProcedure)
{
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    drain();
    // The close event only queues WM_CLOSE. Dispatching it runs recordingProc, whose call to the
    // default handling destroys the window, so both messages are seen after one drain.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_CLOSE);
    EXPECT_EQ(g_seen[1].message, WM_DESTROY);
    EXPECT_FALSE(system.isWindow(window));
}

TEST_F(WindowSystemTest, UserResizeIsOneSizeMove)
{
    // Each step of a user's resize arrives as a pair of events. SIZE_CHANGED gives the WM_SIZE and
    // the first RESIZED opens the size move; the second finds it open and adds nothing, so four
    // events make three messages.
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
    pushWindowEvent(SDL_WINDOWEVENT_RESIZED, 400, 300);
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 410, 310);
    pushWindowEvent(SDL_WINDOWEVENT_RESIZED, 410, 310);
    auto msgs = takeAll();
    std::vector<uint32_t> numbers;
    for (const WindowMessage& m : msgs)
        numbers.push_back(m.message);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{WM_SIZE, WM_ENTERSIZEMOVE, WM_SIZE}));
    EXPECT_EQ(lowWord(msgs[2].lParam), 410);

    // No event marks the end of the drag. It counts as over once the size has been quiet for a
    // while, and the next pump then reports it without new input.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    msgs = takeAll();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_EXITSIZEMOVE);

    // A size the program set is no size move.
    system.setWindowPos(window, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    // RESIZED is the event that opens a size move above. Here it only repeats the size just set by
    // the program and must not do so.
    pushWindowEvent(SDL_WINDOWEVENT_RESIZED, 640, 480);
    for (const WindowMessage& m : takeAll())
        EXPECT_NE(m.message, WM_ENTERSIZEMOVE);
    EXPECT_EQ(system.getClientSize(window).width, 640);
}

TEST_F(WindowSystemTest, StyleVisibilityAndMetrics)
{
    const uint32_t style = system.getStyle(window);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_VISIBLE);
    // The mask drops the popup bit, the visible bit and those of WS_OVERLAPPEDWINDOW, so the last
    // two have to be added again. The popup bit stays away, which turns the window into a framed
    // one.
    system.setStyle(window, (style & 0x6F30FFFFu) | WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(system.getStyle(window) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(system.getStyle(window) & WS_POPUP);
    // With both at 0, adding these metrics to a client size leaves it unchanged.
    EXPECT_EQ(system.systemMetric(SM_CXSIZEFRAME), 0);
    EXPECT_EQ(system.systemMetric(SM_CYMENU), 0);
    system.setStyle(window, system.getStyle(window) & ~WS_VISIBLE);
    EXPECT_FALSE(system.getStyle(window) & WS_VISIBLE);
    EXPECT_TRUE(system.showWindow(window, SW_MINIMIZE));
}

TEST_F(WindowSystemTest, CursorWarpClipAndCounter)
{
    int32_t wx = 0, wy = 0;
    // Cursor and clip positions are in screen coordinates, so they are all built from the window's
    // own position.
    ASSERT_TRUE(system.getWindowPosition(window, wx, wy));
    system.setCursorPos(wx + 30, wy + 40);
    EXPECT_EQ(keyState().cursorPos().x, wx + 30);
    EXPECT_EQ(keyState().cursorPos().y, wy + 40);

    const ScreenRect clip{wx + 10, wy + 10, wx + 100, wy + 50};
    system.clipCursor(&clip);
    ScreenRect got;
    ASSERT_TRUE(system.getClipCursor(got));
    EXPECT_EQ(got.right, wx + 100);
    const SDL_Rect* sdlRect = SDL_GetWindowMouseRect(static_cast<SDL_Window*>(system.sdlWindow(window)));
    ASSERT_NE(sdlRect, nullptr);
    // SDL wants the rectangle relative to the window: the left edge wx + 10 becomes 10, and the
    // width is 100 - 10 = 90.
    EXPECT_EQ(sdlRect->x, 10);
    EXPECT_EQ(sdlRect->w, 90);
    // Outside the clip on both axes. The right edge is exclusive, so x stops at wx + 99, while y
    // is raised to the top edge at wy + 10.
    system.setCursorPos(wx + 500, wy + 0);
    EXPECT_EQ(keyState().cursorPos().x, wx + 99);
    EXPECT_EQ(keyState().cursorPos().y, wy + 10);
    system.clipCursor(nullptr);
    EXPECT_FALSE(system.getClipCursor(got));
    EXPECT_EQ(SDL_GetWindowMouseRect(static_cast<SDL_Window*>(system.sdlWindow(window))), nullptr);

    // The calls are counted from 0: hiding gives -1 and showing brings it back to 0. The cursor is
    // visible at 0 and hidden below it.
    EXPECT_EQ(system.showCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(system.showCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowSystemTest, MotionAndWheel)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = sdlId();
    e.motion.x = 7;
    e.motion.y = 9;
    SDL_PushEvent(&e);
    // Cleared so that no field of the motion event is left in the wheel event.
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = sdlId();
    e.wheel.y = -2;
    SDL_PushEvent(&e);
    const auto msgs = takeAll(WM_MOUSEFIRST, WM_MOUSELAST);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(lowWord(msgs[0].lParam), 7);
    EXPECT_EQ(msgs[1].message, WM_MOUSEWHEEL);
    // The wheel distance is signed and sits in the high word, 120 for each notch: -2 gives -240.
    EXPECT_EQ(int16_t(msgs[1].wParam >> 16), -240);
    int32_t wx = 0, wy = 0;
    system.getWindowPosition(window, wx, wy);
    // The wheel event was pushed without a position, so this comes from the move before it: 7 in
    // the window is wx + 7 on the screen.
    EXPECT_EQ(lowWord(msgs[1].lParam), int16_t(wx + 7));  // screen coordinates
}

TEST_F(WindowSystemTest, MessageBoxFallsBackWithoutADisplay)
{
    EXPECT_FALSE(SdlMessageBox::hasDisplay());  // the dummy driver has none
    QueuedMessageBox answers;
    answers.queueAnswer(kIdNo);
    SdlMessageBox box(&answers);
    MessageBoxRequest request;
    request.ownerWindow = window;
    request.text = "text";
    request.caption = "exception";
    request.type = kMbYesNo;
    // Without a display the request goes on to the fallback box, which returns the answer queued
    // above and records the request.
    EXPECT_EQ(box.show(request), kIdNo);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].caption, "exception");
}

// A lost display and a request to end the program each close the main window once, however often
// the events are pumped after; an ending program's boxes ask nobody and answer Escape's button.
TEST_F(WindowSystemTest, ALostDisplayOrATerminationRequestClosesTheMainWindowOnce)
{
    struct Case {
        const char* name;
        void (*set)(bool);
    };
    const Case cases[] = {{"lost display", setDisplayConnectionLostForTest},
                          {"termination request", setTerminationRequestedForTest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture has already started a system, and each case ends with its window destroyed.
        // Both cases therefore begin with a new system and window, set up by hand.
        system.shutdown();
        SetUp();
        drain();
        EXPECT_TRUE(g_seen.empty());
        c.set(true);
        // An answer queued for the fallback stays unused: no box shows.
        QueuedMessageBox answers;
        answers.queueAnswer(kIdYes);
        SdlMessageBox box(&answers);
        MessageBoxRequest request;
        request.ownerWindow = window;
        request.type = kMbYesNoCancel;
        // Cancel is what Escape means for a box with three buttons; the box below has only OK, so
        // that is its answer.
        const int32_t answer = box.show(request);
        request.type = kMbOk;
        const int32_t okAnswer = box.show(request);
        // The state stays set during all three passes, so a close posted on every pump would show
        // up as extra messages in g_seen.
        for (int pass = 0; pass < 3; ++pass) {
            system.pumpEvents();
            drain();
        }
        // Reset before the checks, because a failing ASSERT leaves the test at once and the flag
        // would then reach the tests after it.
        c.set(false);
        EXPECT_EQ(answer, kIdCancel);
        EXPECT_EQ(okAnswer, kIdOk);
        EXPECT_TRUE(answers.shown().empty());
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[0].message, WM_CLOSE);
        EXPECT_EQ(g_seen[1].message, WM_DESTROY);
        EXPECT_FALSE(system.isWindow(window));
    }
}

TEST(WindowSystem, OnlyOneRunsAtATime)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    WindowSystem first;
    ASSERT_TRUE(first.init());
    EXPECT_EQ(WindowSystem::current(), &first);
    EXPECT_EQ(first.videoDriver(), "dummy");
    WindowSystem second;
    // The refused init must leave the first system alone, which can still be shut down normally.
    EXPECT_FALSE(second.init());
    first.shutdown();
    EXPECT_EQ(WindowSystem::current(), nullptr);
    // Key state may be asked for with no system running, and then the key reads as up.
    EXPECT_FALSE(keyState().isKeyDown(VK_SPACE));
}

TEST_F(WindowSystemTest, ForeignWindowEventsStayForTheirOwner)
{
    // Made directly through SDL, so the window system under test does not know this window,
    // although its id is valid.
    SDL_Window* other = SDL_CreateWindow("tool", 0, 0, 50, 50, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(other);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    EXPECT_TRUE(takeAll().empty());
    SDL_PumpEvents();
    SDL_Event left{};
    bool found = false;
    // Each call removes one event from SDL's queue. The new window may have left other events
    // there, so the loop searches them all for the close request instead of expecting it first.
    while (SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0)
        found = found || (left.window.windowID == SDL_GetWindowID(other) && left.window.event == SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(found);
    SDL_DestroyWindow(other);
}
