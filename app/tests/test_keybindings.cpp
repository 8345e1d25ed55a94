// Script key bindings: which key presses they take, how their text runs, and the "kbind" chunk
// of the save games.

#include "app/control/appgameshell.h"
#include "app/devtools/developermode.h"
#include "app/input/keybindings.h"
#include "app/scripts/directscript.h"
#include "platform/testsupport/fakekeystate.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;

namespace {

// Bindings, running scripts and the developer level are global, so they are reset on both sides of
// each test. Keys get through with the developer level high enough and Num Lock on; SetUp provides
// both, and a test that wants a key refused takes one of them away.
class KeyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_keyBindings.clear();
        g_runningScripts.clear();
        g_devLevel = kDevLevelKeys;
        m_keys.fake.setNumLock(true);
    }
    void TearDown() override
    {
        g_keyBindings.clear();
        g_runningScripts.clear();
        g_devLevel = 0;
    }

    // Goes through add, which keeps earlier bindings of the same key. bindScript would replace
    // them, and the tests with several bindings on one key could not be set up.
    static void bind(char key, const char* text, int32_t modifiers, bool runAtOnce = true)
    {
        g_keyBindings.add(std::make_unique<CKeyBindingScript>(key, text, modifiers, runAtOnce));
    }
    // What the bound texts printed while the key was offered.
    static std::string offer(int32_t key, int32_t modifiers, bool* taken = nullptr)
    {
        // The scripts print to standard output, so it is captured around the call. Nothing may
        // return between the start and the fetch, or the capture would stay open.
        testing::internal::CaptureStdout();
        const bool took = OfferKeyToScriptBindings(key, modifiers);
        if (taken)
            *taken = took;
        return testing::internal::GetCapturedStdout();
    }

    platform::ScopedFakeKeyState m_keys;
};

}  // namespace

// Keys arrive as capital letter codes, and the case a binding was made with does not matter: 'a'
// and 'A' both answer to 'A', told apart by their modifiers alone.
TEST_F(KeyBindingsTest, KeysReachTheBindingsOnlyInDeveloperKeyModeWithTheirModifiers)
{
    bind('a', "print(\"a plain\\n\");", 0);
    bind('A', "print(\"a ctrl\\n\");", 1);
    bind('7', "print(\"seven shift\\n\");", 4);
    struct Case {
        int32_t devLevel;
        bool numLock;
        int32_t key;
        int32_t modifiers;
        const char* printed;
    };
    const Case cases[] = {
        {10, true, 'A', 0, "a plain\n"},
        {10, true, 'A', 1, "a ctrl\n"},
        {10, true, 'A', 3, ""},  // Ctrl+Alt is not Ctrl
        {10, true, 'A', 1 | 8, "a ctrl\n"},  // bits above the three modifiers are not compared
        {10, true, '7', 4, "seven shift\n"},
        {10, true, '7', 0, ""},
        {9, true, 'A', 0, ""},  // developer level below 10
        {10, false, 'A', 0, ""},  // Num Lock off
        {10, true, 0xBC, 0, ""},  // no letter or digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.modifiers));
        g_devLevel = c.devLevel;
        m_keys.fake.setNumLock(c.numLock);
        bool taken = false;
        EXPECT_EQ(offer(c.key, c.modifiers, &taken), c.printed);
        // The key counts as taken exactly when a binding ran, so a refused key stays free for
        // other uses.
        EXPECT_EQ(taken, c.printed[0] != '\0');
    }
}

// A binding that runs does not end the search; the texts run in the order they were added.
TEST_F(KeyBindingsTest, TwoBindingsOnOneKeyBothRun)
{
    bind('Q', "print(\"first\\n\");", 0);
    bind('q', "print(\"second\\n\");", 0);
    EXPECT_EQ(offer('Q', 0), "first\nsecond\n");
}

TEST_F(KeyBindingsTest, ABindingAsItsOwnScriptJoinsTheRunningScriptsUnlessItFailsToCompile)
{
    // Of three bindings on S, the first alone compiles as its own script. The broken one beside it
    // must not join the list, and the broken one run at once never belongs there; the key is taken
    // all the same.
    bind('S', "print(\"own\\n\");", 0, false);
    bind('S', "this is no script (", 0, false);
    bind('S', "also ( broken", 0, true);
    bool taken = false;
    offer('S', 0, &taken);
    EXPECT_TRUE(taken);
    ASSERT_EQ(g_runningScripts.size(), 1u);
    // The script is still running after the offer, so its output is not checked here.
    EXPECT_TRUE(g_runningScripts[0]->isRunning());
}

TEST_F(KeyBindingsTest, TheChunkRoundTripsAndABadOneLeavesNoBindings)
{
    for (int count : {0, 3}) {
        SCOPED_TRACE(count);
        g_keyBindings.clear();
        // The second binding has an empty text and the third has runAtOnce off, so both cases go
        // through the stream; the modifiers run from 0 to 2.
        for (int i = 0; i < count; ++i)
            bind(char('A' + i), i == 1 ? "" : "print(\"x\");", i, i != 2);
        _datastream stream(64);
        ASSERT_TRUE(g_keyBindings.save(stream));
        if (count == 0) {
            // An empty chunk is 19 bytes: a two-byte length and "kbind", the four-byte count, then
            // a two-byte length and "/kbind".
            EXPECT_EQ(stream.getSize(), 2 + 5 + 4 + 2 + 6);
        }
        stream.rewind();
        CKeyBindings loaded;
        ASSERT_TRUE(loaded.load(stream));
        ASSERT_EQ(loaded.bindings().size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            const auto* b = dynamic_cast<const CKeyBindingScript*>(loaded.bindings()[size_t(i)].get());
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->key, char('A' + i));
            EXPECT_EQ(b->script, i == 1 ? "" : "print(\"x\");");
            EXPECT_EQ(b->modifiers, i);
            EXPECT_EQ(b->runAtOnce, i != 2);
        }
    }

    // A count beyond the stream, a wrong mark, a cut end: false and no bindings.
    auto chunk = [](int32_t count, const char* endMark, int32_t textLength) {
        // Writes one binding by hand: key, text length, text, modifiers and the runAtOnce byte.
        // Count and length are given separately from the three bytes really written, so they can
        // claim more than the stream holds.
        _datastream stream(64);
        stream.writeText("kbind");
        stream << count << 'K' << int16_t(textLength);
        stream.writeBlock("abc", 3);
        stream << int32_t(0xFF) << uint8_t(1);
        stream.writeText(endMark);
        return stream;
    };
    const struct {
        int32_t count;
        const char* endMark;
        int32_t textLength;
    } bad[] = {{1000000, "/kbind", 3}, {1, "/kbinx", 3}, {1, "/kbind", 300}, {-1, "/kbind", 3}};
    // Static so that the handler lambda can reach it without a capture.
    static std::string reported;
    _exception::setHandler([](const _string& message, bool) { reported += message.text(); });
    for (const auto& b : bad) {
        _datastream stream = chunk(b.count, b.endMark, b.textLength);
        stream.rewind();
        g_keyBindings.clear();
        // Something must be bound beforehand, or an empty list afterwards would not show that a
        // failed load drops the old bindings too.
        bind('Z', "x", 0);
        EXPECT_FALSE(g_keyBindings.load(stream));
        EXPECT_TRUE(g_keyBindings.bindings().empty());
    }
    _exception::setHandler(nullptr);
    EXPECT_NE(reported.find("expected mark '/kbind' not found"), std::string::npos) << reported;

    // The modifier word of a stored binding keeps its three modifier bits.
    _datastream good = chunk(1, "/kbind", 3);
    good.rewind();
    ASSERT_TRUE(g_keyBindings.load(good));
    // The stored word is 0xFF; its low three bits give 7.
    EXPECT_EQ(g_keyBindings.bindings()[0]->modifiers, 7);
    EXPECT_EQ(g_keyBindings.bindings()[0]->script, "abc");
}

// bindScript removes the bindings with the same key, in either case, and the same low three
// modifier bits, then puts the new one at the end.
TEST_F(KeyBindingsTest, BindingAKeyAgainReplacesTheBindingsOfItsModifiers)
{
    struct Case {
        const char* name;
        int32_t attributes;
        char key;
        std::vector<std::string> left;  // key, modifiers and text of each binding afterwards
    };
    // In the third case 9 is 8 + 1: its low three bits equal the 1 of "old a", which is replaced,
    // yet the new binding stores the full 9.
    const Case cases[] = {
        {"the same key in the other case", 1, 'A', {"b 1 old b", "A 1 new"}},
        {"other modifiers", 2, 'a', {"a 1 old a", "b 1 old b", "a 2 new"}},
        {"bits above the modifiers are kept but not compared", 9, 'a', {"b 1 old b", "a 9 new"}},
        {"another key", 1, 'c', {"a 1 old a", "b 1 old b", "c 1 new"}},
    };
    for (const Case& c : cases) {
        g_keyBindings.clear();
        bind('a', "old a", 1);
        bind('b', "old b", 1);
        g_keyBindings.bindScript(c.attributes, c.key, "new", true);
        std::vector<std::string> left;
        for (const auto& binding : g_keyBindings.bindings())
            left.push_back(std::string(1, binding->key) + " " + std::to_string(binding->modifiers) + " " + binding->script);
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST_F(KeyBindingsTest, ScriptsBindAndClearThroughTheApplicationsShell)
{
    // The script's keys:: calls reach g_keyBindings through the installed shell, so it must be in
    // place before any script text runs.
    InstallAppGameShell();
    CScriptIG script;
    // Both calls name the same key and modifier, so the second replaces the first and one binding
    // is left. Its extra argument 1 is what turns runAtOnce off.
    const bool ran = runScriptText(script, "keys::bind(1, \"k\", \"print(1);\");"
                                           "keys::bind(1, \"K\", \"print(2);\", 1);");
    EXPECT_TRUE(ran) << script.getError();
    ASSERT_EQ(g_keyBindings.bindings().size(), 1u);
    const auto* binding = dynamic_cast<const CKeyBindingScript*>(g_keyBindings.bindings()[0].get());
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->key, 'K');
    EXPECT_EQ(binding->modifiers, 1);
    EXPECT_FALSE(binding->runAtOnce) << "bound to run as its own thread";
    EXPECT_TRUE(runScriptText(script, "keys::clear();")) << script.getError();
    installGameShell(nullptr);
    EXPECT_TRUE(g_keyBindings.bindings().empty());
}
