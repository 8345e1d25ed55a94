// Debug dumps: the report of a small running script, the edge cases of the variable texts and the
// progress texts on the message bus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/runtime/scriptdump.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/values/scriptvarint.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {
namespace {

// Records the progress texts of the dump channel while it lives.
class ProgressTexts {
public:
    // Empties the shared list, starts listening and restarts the count of formatted variables.
    // That count outlives a single dump, so without the restart the progress dots would depend on
    // the tests that ran before.
    ProgressTexts()
    {
        texts().clear();
        _message::getInstance().addListener(SCRIPT_DUMP_CHANNEL, record);
        formatScriptVarResetCount();
    }
    ~ProgressTexts() { _message::getInstance().removeListener(SCRIPT_DUMP_CHANNEL, record, nullptr); }
    // A copy would remove the listener in its own destructor while the first object still needs
    // it.
    ProgressTexts(const ProgressTexts&) = delete;
    ProgressTexts& operator=(const ProgressTexts&) = delete;

    // The list is static because record is a plain static function that has no object to write to.
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> all;
        return all;
    }
    // Ends each text with a bar, so the borders between messages can be checked as well as the
    // characters sent.
    static std::string joined()
    {
        std::string all;
        for (const std::string& text : texts())
            all += text + "|";
        return all;
    }

private:
    static int32_t record(int32_t, _datastream& payload, void*)
    {
        char text[64];
        payload.readText(text);
        texts().emplace_back(text);
        return 0;
    }
};

// One frame takes both threads to their sleep calls, and the dump then reports them at rest. The
// ip values 24 and 27 are the places of those two calls in the script text counted from 1, and
// l:28 is its number of lines.
TEST(ScriptDump, ReportOfASmallScript)
{
    ProgressTexts progress;
    test::FakeClock clock;
    CScript script;
    // Some lines here aim at special cases of the dump. fill(4, 5) stores the two values 4 and 5
    // as elements, not four copies of 5. The variable held leaves the main stack when its block
    // closes, yet the worker's reference n still reads 9 from it.
    const char* text =
        "prototype worker(int &n);\n"
        "class point\n"
        "{\n"
        "    int x;\n"
        "    float y;\n"
        "}\n"
        "int count;\n"
        "float ratio;\n"
        "string label;\n"
        "int list[];\n"
        "point p;\n"
        "thread t;\n"
        "count = 3;\n"
        "ratio = 0.5;\n"
        "label = \"hi\";\n"
        "list.fill(4, 5);\n"
        "p.x = 7;\n"
        "p.y = 1.25;\n"
        "{\n"
        "    int held;\n"
        "    held = 9;\n"
        "    t = thread::create(@worker(held), \"w\");\n"
        "}\n"
        "thread::sleep(1000);\n"
        "function worker(int &n)\n"
        "{\n"
        "    thread::sleep(1000);\n"
        "}\n";
    ASSERT_TRUE(script.setDirectCode(text) && script.compile()) << script.getError();
    ASSERT_TRUE(script.start(nullptr));
    test::FakeClock::advanceMs(16);
    ASSERT_EQ(script.process(16), 0);
    ASSERT_EQ(script.threads.count(), 2);
    // Thread ids are not fixed numbers, so they are read here and built into the expected text.
    const uint32_t main = script.threads.at(0)->threadId;
    const uint32_t worker = script.threads.at(1)->threadId;
    // Drops whatever was sent before the dump, so the check at the end sees only the dump's own
    // texts.
    progress.texts().clear();

    const std::string report = script.dumpDebugInfo(0).text();
    const std::string rule = "----------------------------------------\n";
    // In the worker's stack, references to the globals show a name but no value, while n refers to
    // a loose variable and so shows (L) and the value. Array elements and class members are
    // indented below their owner.
    const std::string expected =
        "codeparts:\n" + rule + "\\<direct>           a:1 l:28 lrb: 0\n\n" +
        "threads:\n" + rule + "_mainThread(" + std::to_string(main) + ") a:1 ip:24\n" + "w(" +
        std::to_string(worker) + ") a:257 ip:27\n\n" +
        "stack (t" + std::to_string(main) + "):\n" + rule +
        "int                    count                          3\n"
        "float                  ratio                          0.500\n"
        "string                 label                          hi\n"
        "array.int              list                           ---------------------\n"
        "int                       [0]                            4\n"
        "int                       [1]                            5\n"
        "point                  p                              ---------------------\n"
        "int                       .x                             7\n"
        "float                     .y                             1.250\n"
        "thread                 t                              " + std::to_string(worker) + "\n" +
        "stack (t" + std::to_string(worker) + "):\n" + rule +
        "int                    &count                        \n"
        "float                  &ratio                        \n"
        "string                 &label                        \n"
        "array.int              &list                         \n"
        "point                  &p                            \n"
        "thread                 &t                            \n"
        "block                  __funcblockbegin               1\n"
        "int                    (L)&n                          9\n"
        "\n\n";
    EXPECT_EQ(report, expected);
    // There is one dot for the code part and one for each of the two threads. The stacks format
    // fewer than 25 variables, so only the first of them sends a dot, and a newline with "o"
    // follows each thread's stack.
    EXPECT_EQ(progress.joined(), "SDI_CODEPARTS|.|\n|SDI_THREADS|.|.|\n|SDI_STACKS|.|\no|\no|\n|");
}

TEST(ScriptDump, EdgeCases)
{
    ProgressTexts progress;
    CScript empty;
    // Argument 1 asks for the code parts alone; a script without code still gets the heading and
    // the rule. The values 4 and -1 select no section and give an empty text.
    EXPECT_EQ(std::string(empty.dumpDebugInfo(1).text()), "codeparts:\n----------------------------------------\n\n");
    EXPECT_EQ(std::string(empty.dumpDebugInfo(4).text()), "");
    EXPECT_EQ(std::string(empty.dumpDebugInfo(-1).text()), "");

    CScriptVarInt held;
    held.setValue(12);
    CScriptVarRef toStack(&held, -1);
    EXPECT_EQ(std::string(formatScriptVar("r", &toStack, 0).text()),
              "int                    &r                            \n");
    // The flag is set on the target, not on the reference. It alone turns the blank value above
    // into (L) and 12.
    held.varFlags |= CScriptVar::VF_LOOSE;
    EXPECT_EQ(std::string(formatScriptVar("r", &toStack, 0).text()),
              "int                    (L)&r                          12\n");
    // Level 2 indents the name by six spaces, three for each level. The variable is still loose,
    // but (L) is not shown when it is formatted directly.
    EXPECT_EQ(std::string(formatScriptVar("v", &held, 2).text()),
              "int                          v                              12\n");
}

// The count starts at 0 after the reset, so sixty calls are numbered 0 to 59 and three of them are
// multiples of 25.
TEST(ScriptDump, EveryTwentyFifthTopLevelVariableSendsProgress)
{
    ProgressTexts progress;
    CScriptVarInt value;
    for (int i = 0; i < 60; ++i)
        formatScriptVar("v", &value, 0);
    formatScriptVar("nested", &value, 1);
    EXPECT_EQ(progress.joined(), ".|.|.|") << "calls 0, 25 and 50";
}

TEST(ScriptDump, ParentReportsComeFirst)
{
    ProgressTexts progress;
    CScript parent;
    ASSERT_TRUE(parent.setDirectCode("int a;\n") && parent.compile());
    ASSERT_TRUE(parent.start(nullptr));
    CScript child;
    // The parent has to be started first, because its thread at index 0 is what the child is
    // attached to.
    child.setParentThread(parent.threads.at(0));
    ASSERT_TRUE(child.setDirectCode("int b;\n") && child.compile());
    const std::string report = child.dumpDebugInfo(1).text();
    const std::string part = "codeparts:\n----------------------------------------\n\\<direct>           a:1 l:1 lrb: 0\n\n";
    // Both scripts hold one line of direct code, so their sections read the same and the report is
    // that text twice. The progress texts likewise show a full round for each script.
    EXPECT_EQ(report, part + part);
    EXPECT_EQ(progress.joined(), "SDI_CODEPARTS|.|\n|SDI_CODEPARTS|.|\n|");
}

}  // namespace
}  // namespace zq
