// The script class "displaymodes" over a made-up display: the script's format numbers (0 16-bit,
// 1 32-bit) against the enumeration's lists, modes, rates and look-ups, the read-only members, and
// the display-mode command that applying a mode posts (or, with send 0, does not).
#include <gtest/gtest.h>

#include "gfx/display/displaymodeenumerator.h"
#include "gui/manager/guimanager.h"
#include "scriptif/classes/scriptvardisplaymodes.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <string>
#include <vector>

namespace zq {
namespace {

// The listener is a plain function registered without a context, so what it receives has to be
// kept outside the fixture.
std::vector<std::vector<int32_t>>& postedCommands()
{
    static std::vector<std::vector<int32_t>> commands;
    return commands;
}

int32_t keepCommand(int32_t, _datastream& payload, void*)
{
    std::vector<int32_t> words;
    // Reads whole 32-bit words; one to three bytes left over at the end would be dropped rather
    // than read past the payload.
    while (payload.getRemaining() >= 4)
        words.push_back(payload.readLong());
    postedCommands().push_back(words);
    return 1;
}

class DisplayModesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using Mode = IDisplayModeSource::Mode;
        // List 0 of the enumeration is 32-bit, list 1 16-bit.
        source.adapterModes = {{Mode{0, 1280, 800, 60}, Mode{0, 1280, 800, 75}, Mode{0, 1024, 768, 60},
                                Mode{1, 1600, 900, 60}}};
        // The source must be filled before this call, which reads it. The two 1280x800 entries
        // become one mode with two rates, so the 32-bit list ends up with two modes, not three.
        ASSERT_EQ(modes.enumerate(), 1);
        scriptRecord().clear();
        postedCommands().clear();
    }
    // The enumerator is a member of the fixture, so the global pointer to it must not outlive the
    // test. SetUp does not install it, which lets the first test run without one.
    void TearDown() override { DisplayModeEnumerator::setInstance(nullptr); }
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    const std::vector<int32_t>& ints() const { return scriptRecord().ints; }

    FakeDisplayModeSource source;
    // Built from the source, so it is declared after it: members are constructed in this order and
    // destroyed in reverse.
    DisplayModeEnumeratorFrom modes{source};
    CScriptIG script;
};

TEST_F(DisplayModesTest, WithoutAnEnumerationMembersReadZeroAndMethodsFail)
{
    // Reading a member without an enumeration is no error, unlike the method call below, which
    // fails the whole script. The variable also holds a plain value of its own, here 5.
    EXPECT_TRUE(run("displaymodes d; record(d.formats); record(d.adapters); d = 5; record(d);")) << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, 5}));
    EXPECT_FALSE(run("displaymodes d; record(d.getFormatCount(0));"));
    CScriptVarDisplayModes direct;
    EXPECT_FALSE(direct.setMemberValue(CScriptVarDisplayModes::M_FORMATS, 2)) << "the members are read-only";
    EXPECT_EQ(direct.getMemberValue(CScriptVarDisplayModes::M_FORMATS), 0);
}

TEST_F(DisplayModesTest, FormatZeroIsTheSixteenBitList)
{
    DisplayModeEnumerator::setInstance(&modes);
    // The variables w, h and r are output parameters. The look-up of the missing mode 2 answers 0
    // and leaves w at 1024 from the call before. In getVideoModeIndices, w and h receive the mode
    // and rate index: 1280x800 at 75 is mode 0, rate 1. Format 2 does not exist and has 0 modes.
    ASSERT_TRUE(run("displaymodes d; int w; int h; int r; record(d.formats); record(d.adapters);"
                    "record(d.getFormatCount(0)); record(d.getVideoModeCount(0)); record(d.getVideoModeCount(1));"
                    "record(d.getVideoMode(0, 0, w, h, r)); record(w); record(h); record(r);"
                    "record(d.getVideoMode(1, 1, w, h, r)); record(w); record(h);"
                    "record(d.getVideoMode(1, 2, w, h, r)); record(w);"
                    "record(d.getVideoModeFreqCount(1, 0)); record(d.getVideoModeFreq(1, 0, 1));"
                    "record(d.isVideoModeValid(1280, 800, 75)); record(d.isVideoModeValid(1280, 800, 85));"
                    "record(d.getVideoModeIndices(1, 1280, 800, 75, w, h)); record(w); record(h);"
                    "record(d.getVideoModeIndices(0, 1280, 800, -1, w, h)); record(d.getVideoModeCount(2));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{2, 1, 2, 1, 2, 1, 1600, 900, 60, 1, 1024, 768, 0, 1024, 2, 75, 1, 0,
                                             1, 0, 1, 0, 0}));
    scriptRecord().clear();
    // The descriptions are printed and not compared, since the test fixes no wording. A missing
    // mode's description is recorded as 0, while asking for a missing format's fails the script,
    // as the last check shows.
    ASSERT_TRUE(run("displaymodes d; string a; string b; string c; a = d.getFormatDesc(0); b = d.getFormatDesc(1);"
                    "c = d.getVideoModeDesc(1, 0); print(a, \"|\", b, \"|\", c, \"\\n\"); record(d.getVideoModeDesc(1, 5));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0}));
    EXPECT_FALSE(run("displaymodes d; d.getFormatDesc(2);"));
}

TEST_F(DisplayModesTest, ApplyingAModePostsTheDisplayCommandUnlessSendIsZero)
{
    DisplayModeEnumerator::setInstance(&modes);
    // Applying a mode also resizes the GUI, so a manager has to exist before the script runs.
    g_guiManager = std::make_unique<GuiManager>(nullptr);
    _message& bus = _message::getInstance();
    // Delivers whatever is still queued on channel 0 before the listener is added, so old messages
    // are not counted as this test's.
    bus.dispatchAll(0);
    bus.addListener(0, keepCommand);
    // The first call picks format 1, mode 0 and rate index 1 with send 0, and succeeds. The second
    // asks for mode 9 with send 1 and answers 0.
    ASSERT_TRUE(run("displaymodes d; record(d.applyNewVideoSettings(1, 0, 1, 1, 0, 0));"
                    "record(d.applyNewVideoSettings(1, 9, 0, 0, 0, 1));"))
        << script.getError();
    // Posted messages wait in the queue until a dispatch, so the empty list proves something only
    // after this call.
    bus.dispatchAll(0);
    EXPECT_TRUE(postedCommands().empty()) << "send 0 posts nothing, a missing mode neither";
    EXPECT_EQ(g_guiManager->screenWidth(), 1280) << "the GUI's images follow the new size all the same";
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 0}));

    ASSERT_TRUE(run("displaymodes d; record(d.applyNewVideoSettings(0, 0, 0, 1, 3, 1));")) << script.getError();
    bus.dispatchAll(0);
    // Listener and manager are removed before the size is asserted, because a failed ASSERT leaves
    // the test at once and would skip the clean-up.
    bus.removeListener(0, keepCommand, nullptr);
    g_guiManager.reset();
    ASSERT_EQ(postedCommands().size(), 1u);
    // The third word is taken from the message itself, so any value passes there; the other eight
    // are fixed.
    const int32_t fullScreen = postedCommands()[0][2];
    // Script format 0, mode 0 is the 1600x900 entry at 60, and the closing 16 is its colour depth.
    EXPECT_EQ(postedCommands()[0], (std::vector<int32_t>{30, 0, fullScreen, 1600, 900, 1, 60, 1, 16}));
}

}  // namespace
}  // namespace zq
