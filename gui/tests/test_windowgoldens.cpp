// The windows drawn on the OpenGL device under the software renderer and compared exactly with
// their golden fingerprints: the console with the five debugger windows, and two dialog windows
// with their icon squares. ZQ_UPDATE_GOLDEN=1 takes what is drawn as the new golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/engine/partycolors.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/golden.h"
#include "gui/debugger/consolewindow.h"
#include "gui/debugger/dbgcodewindow.h"
#include "gui/debugger/dbgexpressionwindow.h"
#include "gui/debugger/dbgfileswindow.h"
#include "gui/debugger/dbgstackwindow.h"
#include "gui/debugger/dbgthreadswindow.h"
#include "gui/tests/fakepresentation.h"
#include "gui/textwindows/dialogwindows.h"
#include "gui/windows/wpbrimel.h"
#include "platform/input/virtualkeys.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"
#include "zqscript_lib/tests/scriptprogram.h"

namespace zq {
namespace {

// Each test puts real windows into a known state, then hands a draw callback to the fixture, which
// records it into the engine's pipe, executes the pipe and compares the captured pixels. The
// fixture supplies the font, the presentation and the environment, the last two through global
// pointers that must be cleared again before their objects go. Because the comparison is exact,
// whatever could differ between runs is pinned: time comes from a fake clock, glyphs are computed
// patterns and the thread id shown is rewritten.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

constexpr const char* kProgram =
    "int a;\n"
    "prototype work(int n);\n"
    "a = 1;\n"
    "work(3);\n"
    "a = a + 1;\n"
    "thread::sleep(100);\n"
    "function work(int n)\n"
    "{\n"
    "    a = a * n;\n"
    "}\n";

// A 16-bit sprite with a pattern of set pixels that depends on the seed.
PUREGFX* patternSprite(int32_t width, int32_t height, int32_t seed, uint16_t colour)
{
    PUREGFX* sprite = pureGfx_new(2, width, height);
    auto* pixels = reinterpret_cast<uint16_t*>(sprite->pData);
    // The top row and left column are set whatever the seed. Elsewhere the sum modulo 5 decides:
    // with seed 33, pixel (2,1) gives 14 + 3 + 33 = 50, remainder 0, and is set, while (1,1) gives
    // 43, remainder 3, and stays 0. Seeds five apart therefore give the same pattern.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[y * width + x] = ((x * 7 + y * 3 + seed) % 5 < 2 || x == 0 || y == 0) ? colour : 0;
    // Compression comes last because the loop addresses the pixels as a plain width by height
    // array.
    pureGfx_compress(sprite);
    return sprite;
}

class WindowGoldens : public test::GLEngineTest {
protected:
    WindowGoldens() : GLEngineTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLEngineTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lines below would go on to use the engine.
        if (HasFatalFailure())
            return;
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        for (int32_t c = 33; c < 127; ++c)
            glyphs.setAt(static_cast<size_t>(c), patternSprite(6, 9, c, 0x7FFF));
        glyphs.setAt(' ', pureGfx_new(2, 4, 9));
        font.setGlyphs(&glyphs);
        presentation = std::make_unique<CWPBrimel>(*engine);
        SetWindowPresentation(presentation.get());
        SetWindowEnvironment(&environment);
        environment.unlocked = true;
    }
    void TearDown() override
    {
        // Teardown runs against the order of setup: the globals let go of the presentation and
        // environment first, then the presentation is destroyed while the engine it was built on
        // still exists.
        SetWindowPresentation(nullptr);
        SetWindowEnvironment(nullptr);
        presentation.reset();
        GLEngineTest::TearDown();
    }

    // Draws one frame on a dark background and compares it with the golden of the name.
    void expectGolden(const std::string& name, const std::function<void()>& draw)
    {
        engine->resetBlendFx();
        engine->beginPipe();
        engine->sceneBegin();
        engine->setViewport(0, 0, kWidth, kHeight, 0);
        engine->setBlendFx(110);
        engine->setColor(0xFF102030);
        engine->drawRect(0, 0, kWidth - 1, kHeight - 1);
        // The callback records commands between beginPipe and endPipe; the picture comes from
        // executePipe, so the capture has to follow it.
        draw();
        engine->sceneEnd();
        engine->endPipe();
        engine->gfxCachesUnlock();
        engine->executePipe();
        engine->clearPipe();
        test::expectGolden(name, capture(), kWidth, kHeight, "gui/tests/golden");
    }

    // Declared before the font that is given its address, so it is destroyed after it.
    CPureGfxList glyphs;
    CFont font;
    // Created in SetUp and not with the fixture, because it takes a reference to the engine and
    // the base setup has to succeed first.
    std::unique_ptr<CWPBrimel> presentation;
    test::FakeEnvironment environment;
};

void place(CWindow& w, int32_t x, int32_t y, int32_t width, int32_t height)
{
    w.setWidth(width);
    w.setHeight(height);
    w.setX(x);
    w.setY(y);
}

// The script is stopped inside work, so that there is a current line, a call and a parameter n for
// the windows to show.
TEST_F(WindowGoldens, ConsoleAndDebuggerWindows)
{
    platform::ScopedQueuedMessageBox msgbox;
    test::FakeClock clock;
    CScript script;
    script.addCodePart("scripts\\main.script", kProgram);
    ASSERT_TRUE(script.compile()) << script.getError();
    CScriptDebugger debugger(&script);
    script.debugger = &debugger;
    ASSERT_TRUE(script.start(nullptr));
    script.runState = CScript::RS_RUNNING;
    debugger.selectedThreadId = static_cast<int32_t>(script.threads.at(0)->threadId);
    CScriptDebugger::toggleBreakpoint(*CScriptDebugger::lineBySourceLine(*script.codeParts[0], 9),
                                      CScriptDebugger::BREAK_SELECTED);
    // At most 20 steps of 16 ms, 320 ms of script time, with the fake clock and the script
    // advanced by the same amount. The bound makes a breakpoint that is not hit end in the
    // assertion below instead of an endless loop.
    for (int32_t i = 0; i < 20 && !debugger.takeStopFlag(); ++i) {
        test::FakeClock::advanceMs(16);
        script.process(16);
    }
    ASSERT_EQ(script.runState, CScript::RS_PAUSED);

    CDbgConsole console(&font);
    console.setDefaultContext(&script);
    console.setDebugger(&debugger);
    // Built before the thread and file windows, which receive its address, and so destroyed after
    // them.
    CDbgCodeWindow code(&font, &debugger);
    CDbgThreadsWindow threads(&font, &debugger, &code);
    CDbgFilesWindow files(&font, &debugger, &code);
    CDbgStackWindow stack(&font, &debugger);
    CDbgExpressionWindow expressions(&font, &debugger);
    // The windows tile the 1024 by 768 image with gaps of 4 pixels: 600 + 4 + 420 and 500 + 4 +
    // 520 both make 1024, and the last row ends at 508 + 260 = 768.
    place(console, 0, 0, kWidth, 200);
    place(code, 0, 204, 600, 300);
    place(threads, 604, 204, 420, 150);
    place(files, 604, 358, 420, 146);
    place(stack, 0, 508, 500, 260);
    place(expressions, 504, 508, 520, 260);

    console.setFlags(WF_ACTIVE);
    // One well-formed statement and one malformed one, so the image covers the console's answer to
    // both.
    for (const char* command : {"a = a + 1", "a = = 2"}) {
        for (const char* c = command; *c; ++c)
            console.ctrl()->onInput(0, WND_CHAR, static_cast<uint8_t>(*c), 0);
        console.ctrl()->onInput(0, WND_KEYDOWN, platform::VK_RETURN, 0);
    }
    // No Return follows, so this text is still waiting in the input line when the frame is drawn.
    for (const char* c = "?a"; *c; ++c)
        console.ctrl()->onInput(0, WND_CHAR, static_cast<uint8_t>(*c), 0);
    code.followExecution();
    threads.refresh();
    threads.selectThread(0);
    // Thread ids come from a process-wide counter: the image shows the first line with a fixed id.
    const std::string first = threads.body().lineText(0);
    // Everything before the colon is replaced by 1, so a line starting "17:" becomes one starting
    // "1:". The line must contain a colon, since substr throws on npos. A later refresh could
    // bring the real id back, so this comes after it.
    threads.body().clear();
    threads.body().addText(("1" + first.substr(first.find(':')) + "\n").c_str());
    files.refresh();
    stack.refresh();
    expressions.ctrl()->onChildCommand("a * 2");
    // n exists as the parameter of work, so this expression depends on the script being paused
    // there.
    expressions.ctrl()->onChildCommand("n + 0.5");
    code.setFlags(WF_ACTIVE);

    expectGolden("debugger", [&] {
        for (CWindow* w : std::initializer_list<CWindow*>{&console, &code, &threads, &files, &stack, &expressions})
            w->view()->draw();
    });
}

TEST_F(WindowGoldens, DialogWindowsWithIconSquares)
{
    CPureGfxList icons;
    icons.setAt(0, patternSprite(128, 128, 3, 0x7FE0));
    // The global table is given the address of a local list, which is why the entry is removed
    // before the test returns.
    ASSERT_TRUE(g_resGfx.add("GUI_DialogIcon", &icons));
    g_gfxPartyColors.colors[1] = 0xFF2060E0;
    environment.width = kWidth;
    environment.height = kHeight;
    CDialogWindows dialogs(*engine, &font);
    dialogs.open(0);
    dialogs.write(0, "Commander, the outpost in the north is under attack.\\nSend help at once.");
    dialogs.open(1);
    dialogs.write(1, "Understood.");
    // The layout call runs as the draw callback, so what it draws lands in the recorded frame.
    expectGolden("dialogs", [&] { dialogs.layout(); });
    g_resGfx.remove("GUI_DialogIcon");
    g_gfxPartyColors.colors[1] = 0;
}

}  // namespace
}  // namespace zq
