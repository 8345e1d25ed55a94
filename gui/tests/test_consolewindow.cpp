// The script console: echo, evaluation in the context thread with the "()" retry, error lines,
// the kept lines and the key routing between body and command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/debugger/consolewindow.h"
#include "gui/tests/fakepresentation.h"
#include "platform/input/virtualkeys.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptdebugger.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/tests/scriptsettle.h"

namespace zq {
namespace {

// Running the script leaves a at 1 and only hello() makes it 7, so the value of a tells which code
// ran.
constexpr const char* kContext =
    "int a;\n"
    "prototype hello();\n"
    "a = 1;\n"
    "function hello()\n"
    "{\n"
    "    a = 7;\n"
    "}\n";

// Runs a small script to rest and gives it to the console as default context, so typed commands
// work on that script's variables. Member order matters: the console is declared last and
// therefore destroyed first, while the context and the fake windowing still exist.
class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.addCommand("?", [](CScriptVar*, CScript*, CScriptLine* call, int16_t op) {
            if (op == SCRIPT_OP_RUN)
                s_printed = call->getParam(0)->getValue();
            return true;
        }, false);
        // Reports its error only for the run operation and accepts the others, so the failure
        // shows up at run time and not while compiling.
        context.addCommand("fail", [](CScriptVar*, CScript*, CScriptLine* call, int16_t op) {
            if (op == SCRIPT_OP_RUN)
                call->setError("boom");
            return op != SCRIPT_OP_RUN;
        }, false);
        ASSERT_TRUE(context.setDirectCode(kContext) && context.compile()) << context.getError();
        ASSERT_TRUE(context.start(nullptr));
        // The script's own "a = 1" must have run before a test types commands, or it could
        // overwrite their result.
        ASSERT_TRUE(test::processUntilSettled(context));
        console.setDefaultContext(&context);
        console.setFlags(WF_ACTIVE);
    }

    // Types the command into the command line and presses Enter.
    void enter(const char* command)
    {
        CWindowCtrl& ctrl = *console.ctrl();
        // The cast keeps bytes above 127 from reaching the control as negative character codes.
        for (const char* c = command; *c; ++c)
            ctrl.onInput(0, WND_CHAR, static_cast<uint8_t>(*c), 0);
        ctrl.onInput(0, WND_KEYDOWN, platform::VK_RETURN, 0);
    }
    std::vector<std::string> bodyLines()
    {
        std::vector<std::string> out;
        // lastLine() is the index of the empty line after the last line break, so it serves as an
        // exclusive bound here.
        for (int32_t i = 0; i < console.body().lastLine(); ++i)
            out.push_back(console.body().lineText(i));
        return out;
    }
    int32_t global(const char* name)
    {
        // Reads from the context's first thread. The name must be a variable of the script,
        // because the result of find is used unchecked.
        CScriptVars& stack = context.threads.at(0)->vars;
        return stack.varAt(stack.find(name, false))->getValue();
    }

    // Static because the "?" callback captures nothing and so cannot reach the fixture object. It
    // keeps its value from one test to the next.
    static inline int32_t s_printed = 0;
    platform::ScopedQueuedMessageBox msgbox;
    test::ScopedFakeWindowing windowing;
    test::FakeClock clock;
    CScript context;
    CDbgConsole console{nullptr};
};

TEST_F(Console, EchoesAndRunsCommandsInTheContextScript)
{
    ASSERT_EQ(global("a"), 1);
    EXPECT_STREQ(console.titleBar().lineText(0), "dbgConsole");
    enter("a = a + 40");
    EXPECT_EQ(bodyLines(), (std::vector<std::string>{"\\d>>a = a + 40"}));
    EXPECT_EQ(global("a"), 41);
    enter("hello");
    EXPECT_EQ(global("a"), 7) << "a bare function name runs as a call after the retry";
    EXPECT_EQ(bodyLines().size(), 2u) << "no error line";
}

TEST_F(Console, QuestionMarkCommandsAreParenthesised)
{
    // The printed 7 shows that the whole expression became one argument: 1 + 2 * 3.
    enter("?1+2*3");
    EXPECT_EQ(s_printed, 7);
    EXPECT_EQ(CDbgConsoleCtrl::scriptText("?1+2"), "?(1+2)");
    EXPECT_EQ(CDbgConsoleCtrl::scriptText("?"), "?()");
    // Only a question mark at the very start triggers the rewriting.
    EXPECT_EQ(CDbgConsoleCtrl::scriptText("a?1"), "a?1");
}

TEST_F(Console, CompileAndRunErrorsBecomeLines)
{
    enter("a = = 3");
    std::vector<std::string> lines = bodyLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\\d>>a = = 3");
    // Checks only that there is a message, so the parser's wording may change freely.
    EXPECT_FALSE(lines[1].empty());
    enter("fail()");
    lines = bodyLines();
    // Two lines from the first command plus the echo and the error of this one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "\\d>>fail()");
    EXPECT_EQ(lines[3], "Script-Runtime-Error in line 1: boom");
    EXPECT_TRUE(msgbox.box.shown().empty()) << "errors stay in the console";
}

TEST_F(Console, WithoutAContextThreadACommandIsOnlyEchoed)
{
    console.setDefaultContext(nullptr);
    enter("a = 5");
    EXPECT_EQ(bodyLines(), (std::vector<std::string>{"\\d>>a = 5"}));
    EXPECT_EQ(global("a"), 1);

    // The default context is still null here, so the thread can only be found through the
    // debugger's selection.
    CScriptDebugger debugger(&context);
    console.setDebugger(&debugger);
    debugger.selectedThreadId = static_cast<int32_t>(context.threads.at(0)->threadId);
    enter("a = 5");
    EXPECT_EQ(global("a"), 5) << "the debugger's selected thread is the context";
}

TEST_F(Console, TheBodyKeepsItsNewest1000Lines)
{
    for (int i = 0; i < 1100; ++i)
        console.addText((std::to_string(i) + "\n").c_str());
    // The 1000 lines include the empty one after the last break, which leaves 999 numbered ones:
    // 1099 - 998 = 101 is the oldest kept.
    EXPECT_EQ(console.body().lastLine(), 999);
    EXPECT_STREQ(console.body().lineText(0), "101");
    EXPECT_STREQ(console.body().lineText(998), "1099");
}

TEST_F(Console, CtrlArrowsScrollTheBodyPlainArrowsMoveTheCaret)
{
    console.setWidth(300);
    console.setHeight(200);
    console.addText(std::string(100, 'w').c_str());
    enter("");
    // Typed without Enter, so the text stays in the command line with the caret at 3, and the
    // plain left arrow moves it to 2.
    for (const char* c = "abc"; *c; ++c)
        console.ctrl()->onInput(0, WND_CHAR, static_cast<uint8_t>(*c), 0);
    CWindowCtrl& ctrl = *console.ctrl();
    ctrl.onInput(0, WND_KEYDOWN, platform::VK_LEFT, 0);
    EXPECT_EQ(console.inputLine().getCaret(), 2);
    EXPECT_EQ(console.body().visibleLeft(), 0);
    // The control takes the Ctrl state from the environment, not from the key message, so it has
    // to be set before the key is sent.
    windowing.environment.modifiers = kWindowModCtrl;
    EXPECT_TRUE(ctrl.onInput(0, WND_KEYDOWN, platform::VK_RIGHT, 0));
    // 128 pixels are 16 characters of the fake font; the caret staying at 2 shows that the key
    // went to the body alone.
    EXPECT_EQ(console.body().visibleLeft(), 128);
    EXPECT_EQ(console.inputLine().getCaret(), 2);
    // The input line is laid out below the body.
    EXPECT_EQ(console.inputLine().outerBottom(), console.outerBottom());
    EXPECT_LT(console.body().outerBottom(), console.inputLine().outerTop());
}

}  // namespace
}  // namespace zq
