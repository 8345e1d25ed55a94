// The script class guielem on the sample menu screens: finding widgets, reading and writing their
// element, string and graphic-element properties, list methods, members, and the handle rules
// (an empty or dead variable fails its methods, only live widget ids may be assigned).
#include <gtest/gtest.h>

#include "gui/description/grammarfile.h"
#include "gui/manager/guihost.h"
#include "gui/manager/guimanager.h"
#include "gui/tests/guifolder.h"
#include "gui/widgets/buttonwidget.h"
#include "gui/widgets/inputwidgets.h"
#include "gui/widgets/listwidgets.h"
#include "gui/widgets/panelwidget.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "scriptif/classes/scriptvarguielem.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqscript_lib/scriptthread.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zq {
namespace {

// A host without graphics engine, parent script or loading screen: it answers each question with a
// constant (800 x 600 screen, 20 ms frames, pointer at 0, 0), so what a test sees does not hang on
// a real display or clock. Its one piece of real data is the text database, which it hands out by
// address, so the host must live as long as the manager that uses it.
class MenuHost : public GuiHost {
public:
    CGfxEngine* engine() override { return nullptr; }
    int32_t pointerX() override { return 0; }
    int32_t pointerY() override { return 0; }
    int32_t frameMs() override { return 20; }
    int32_t screenWidth() override { return 800; }
    int32_t screenHeight() override { return 600; }
    void drawLoadingScreen() override {}
    CScriptThread* scriptParent() override { return nullptr; }
    const CTextItemDb* languageTexts() override { return &texts; }
    CTextItemDb texts;
};

// Gives each test a fresh GUI manager built from its own copy of the sample menu. Tests drive it
// through scripts passed to run(), then check the numbers the scripts recorded and the widgets
// themselves.
class GuiElem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sample files are copied out of the build tree, so each test works in its own folder
        // on its own copy.
        const std::filesystem::path data = std::filesystem::path(ZQ_BINARY_DIR) / "data";
        for (const char* sub : {"GUI", "lng"})
            std::filesystem::copy(data / sub, std::filesystem::path(folder.path()) / sub,
                                  std::filesystem::copy_options::recursive);
        // A failed ASSERT here ends SetUp and skips the test body, so no test runs on a menu
        // without its texts.
        ASSERT_TRUE(CTextItemDb::parseTextFile("lng\\en\\tdb_general.txt", host.texts));
        // The host is set before the manager is created, and TearDown takes it away only after the
        // shutdown, so a manager never stands there without a host.
        SetGuiHost(&host);
        CreateGuiManager();
        ASSERT_NE(g_guiManager, nullptr);
        // The record is shared by all scripts and outlives the fixture. Only this line empties it:
        // run() does not, so a second run in the same test appends to the values of the first.
        scriptRecord().clear();
    }
    void TearDown() override
    {
        // Some tests have already called GuiShutdown themselves by now, so it has to bear a second
        // call.
        GuiShutdown();
        SetGuiHost(nullptr);
        // This pointer is global too. It is reset because the next test brings a host with a text
        // database of its own.
        g_grammarTextDb = nullptr;
    }

    // Runs the text in a new script engine that is gone on return: script variables do not carry
    // over from one run to the next, while changes to widgets and the recorded values do.
    bool run(const std::string& text)
    {
        CScriptIG script;
        const bool ran = runScriptText(script, text.c_str());
        // The message is copied into the fixture because the script that owns it dies at the end
        // of this method, and the tests print it afterwards.
        error = script.getError();
        return ran;
    }
    // Gives nullptr when the widget is of another kind than T. The tests use the result unchecked,
    // so path and type must match the sample menu.
    template <typename T>
    T* widget(const char* path)
    {
        return dynamic_cast<T*>(g_guiManager->getWidget(path));
    }

    // Declared first and therefore destroyed last, after the host.
    test::GuiFolder folder;
    MenuHost host;
    std::string error;
};

// Covers properties 7 (slider value), 9 (selected item), 10 (check box), 11 (item count), 12
// (visible) and 13 (list open) by number, each on a widget that has it, and 9 and 11 also on the
// slider, which has no items.
TEST_F(GuiElem, ElementPropertiesOfTheOptionsScreen)
{
    ASSERT_TRUE(run("guielem slider; slider = guielem::get(\"screen.options.effectsVolume\");"
                    "guielem box; box = guielem::get(\"screen.options.music\");"
                    "guielem list; list = guielem::get(\"screen.options.languages\");"
                    "guielem drop; drop = guielem::get(\"screen.options.resolution\");"
                    "record(slider.getElementAsLong(7)); slider.setElementAsLong(7, 25); record(slider.getElementAsLong(7));"
                    "box.setElementAsLong(10, 5); record(box.getElementAsLong(10));"
                    "record(drop.getElementAsLong(9)); record(drop.getElementAsLong(11)); drop.setElementAsLong(9, 3);"
                    "record(list.getElementAsLong(11)); record(list.getElementAsLong(9));"
                    "record(slider.getElementAsLong(9)); record(slider.getElementAsLong(11));"
                    "record(drop.getElementAsLong(12)); drop.setElementAsLong(12, 0); record(drop.getElementAsLong(12));"
                    "drop.setElementAsLong(13, 1);"))
        << error;
    // In order: slider 60, then 25; the box reads 1 after 5 was written, since it keeps only yes
    // or no; the drop list has item 1 selected of 7; the language list has 2 items with 0
    // selected; the slider gives 0 for both item properties; the drop list is visible (1), then
    // hidden (0).
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{60, 25, 1, 1, 7, 2, 0, 0, 0, 1, 0}));
    EXPECT_EQ(widget<SliderWidget>("screen.options.effectsVolume")->value, 25);
    auto* drop = widget<DropDownListWidget>("screen.options.resolution");
    EXPECT_EQ(drop->getSelected(), 3);
    // Opening came after hiding in the script, and the list is still hidden: the two states are
    // kept apart, and setting one does not change the other.
    EXPECT_FALSE(drop->isVisible());
    EXPECT_TRUE(drop->isOpen());
}

// The loop sends both widgets through one and the same call, so a 60 left over from the first pass
// would show in the second record. The expected 0 rules that out.
TEST_F(GuiElem, AReadOfAPropertyTheKindLacksLeavesTheResultAsItWas)
{
    // The same line reads the slider first, then the button, which has no slider value.
    ASSERT_TRUE(run("guielem g; int i; for (i = 0, i < 2, i++) {"
                    "if (i == 0) { g = guielem::get(\"screen.options.effectsVolume\"); }"
                    "else { g = guielem::get(\"screen.mainMenu.options\"); }"
                    "record(g.getElementAsLong(7)); }"))
        << error;
    // Both calls answer true; the button's leaves the slot of its call untouched.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{60, 0}));
}

TEST_F(GuiElem, ItemStatesStoreTheInverseOfTheValueWritten)
{
    ASSERT_TRUE(run("guielem list; list = guielem::get(\"screen.options.languages\");"
                    "list.setElementAsLong(15, 1, 1); record(list.getElementAsLong(15, 1));"
                    "list.setElementAsLong(15, 1, 0); record(list.getElementAsLong(15, 1));"
                    "record(list.getElementAsLong(15, 9));"
                    "guielem drop; drop = guielem::get(\"screen.options.resolution\");"
                    "drop.setElementAsLong(15, 2, 1); record(drop.getElementAsLong(15, 2));"))
        << error;
    // Writing 1 reads back 0 and writing 0 reads back 1. Item 9 lies beyond the two languages and
    // reads 0 without ending the script.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 1, 0, 0}));
    // Asking the widget directly shows where the inversion happens: the write of 1 stored false,
    // and the read passes the stored flag on unchanged.
    EXPECT_FALSE(widget<DropDownListWidget>("screen.options.resolution")->getItemFlag(2));
}

TEST_F(GuiElem, StringPropertiesAndListMethods)
{
    // The script's print goes to standard output, so the strings are checked there. The result of
    // the run is kept and asserted only after the capture has ended; an early return in between
    // would leave the output captured.
    testing::internal::CaptureStdout();
    const bool ran = run(
        "string s;"
        "guielem b; b = guielem::get(\"screen.mainMenu.options\"); s = b.getElementAsString(0); print(s, \"|\");"
        "b.setElementAsString(0, \"Settings\");"
        "guielem input; input = guielem::get(\"screen.multiplayer.playerName\"); s = input.getElementAsString(3);"
        "print(s, \"|\"); input.setElementAsString(3, \"Ann\");"
        "guielem list; list = guielem::get(\"screen.options.languages\");"
        "s = list.getElementAsString(8, 1, 1); print(s, \"|\"); list.setElementAsString(8, \"fr\", 1, 1);"
        "record(list.addElement(\"Francais\")); record(list.getElementAsLong(11));"
        "record(list.removeElement(0)); record(list.getElementAsLong(11));"
        "guielem drop; drop = guielem::get(\"screen.options.resolution\");"
        "s = drop.getElementAsString(8, 1); print(s, \"|\"); drop.addElement(\"2560 x 1440\");"
        "record(drop.getElementAsLong(11)); drop.clear(); record(drop.getElementAsLong(11));"
        "record(b.getElementAsString(3));");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran) << error;
    EXPECT_EQ(printed, "Options|Player|de|800 x 600|");
    // Adding answers 1 and makes 3 languages, removing answers 1 and leaves 2. The seven
    // resolutions become 8 with the new one and 0 after clear. The last 0 is the button's answer
    // for property 3, the input text, which it lacks.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 3, 1, 2, 8, 0, 0}));
    // Unlike a read of an item that does not exist, removing item -1 ends the script with an
    // error.
    EXPECT_FALSE(run("guielem list; list = guielem::get(\"screen.options.languages\"); list.removeElement(0 - 1);"));
    EXPECT_EQ(widget<ButtonWidget>("screen.mainMenu.options")->caption, "Settings");
    EXPECT_EQ(widget<TextInputWidget>("screen.multiplayer.playerName")->text(), "Ann");
    auto* list = widget<ListBoxWidget>("screen.options.languages");
    // The script wrote "fr" into item 1 and then removed item 0, so the rows moved up by one: "fr"
    // is now in row 0, and the added "Francais" went from row 2 to row 1.
    EXPECT_STREQ(list->getItemText(0, 1), "fr");
    EXPECT_STREQ(list->getItemText(1, 0), "Francais");
}

TEST_F(GuiElem, AnItemTextWithoutAColumnGivesNoResult)
{
    ASSERT_TRUE(run("guielem list; list = guielem::get(\"screen.options.languages\"); int i;"
                    "for (i = 0, i < 2, i++) { if (i == 0) { record(list.getElementAsLong(11)); }"
                    "record(list.getElementAsString(8, 0 - i)); }"))
        << error;
    // The first read gives the text of item (0, 0); the second answers true without one.
    ASSERT_EQ(scriptRecord().ints.size(), 3u);
    // The item count is recorded only in the first pass and takes place 0, so the two text reads
    // stand at 1 and 2.
    EXPECT_NE(scriptRecord().ints[1], 0);
    EXPECT_EQ(scriptRecord().ints[2], 0);
}

TEST_F(GuiElem, GraphicElementsByNameWithoutRegardToCase)
{
    test::CapturedLog::clear();
    // The hook is global. It is taken out again right after the run, before the first assertion
    // can leave the test and keep it installed.
    setLogOutputHook(&test::CapturedLog::hook);
    // The options panel's frame corner (an image) and its back (a rectangle); the background's
    // moving huge image.
    const bool ran = run("guielem p; p = guielem::get(\"screen.options\");"
                         "record(p.getGfxElementAsFloat(\"CORNER\", 4, 0));"
                         "p.setGfxElementAsLong(\"corner\", 4, 1.5, 0); record(p.getGfxElementAsFloat(\"corner\", 4, 0));"
                         "p.setGfxElementAsFloat(\"corner\", 2, 3.5, 1); record(p.getGfxElementAsFloat(\"corner\", 2, 1));"
                         "p.setGfxElementAsLong(\"corner\", 6, 0); record(p.getGfxElementAsLong(\"corner\", 6));"
                         "p.setGfxElementAsLong(\"back\", 0, 255, 0); record(p.getGfxElementAsLong(\"back\", 0, 0));"
                         "p.setGfxElementAsLong(\"back\", 1, 7, 2); record(p.getGfxElementAsLong(\"back\", 1, 2));"
                         "guielem bg; bg = guielem::get(\"screen.background\");"
                         "record(bg.getGfxElementAsLong(\"waves\", 5)); record(bg.getGfxElementAsFloat(\"waves\", 3, 0));");
    setLogOutputHook(nullptr);
    ASSERT_TRUE(ran) << error;
    // Each record call adds an entry to both ints and floats, so one index means the same call in
    // either list, and the test picks the type that suits the value.
    const ScriptRecord& r = scriptRecord();
    ASSERT_EQ(r.ints.size(), 8u);
    // The script asks for "CORNER" here and for "corner" afterwards; both reach the same element.
    EXPECT_EQ(r.floats[0], 1.0f);
    // Written with the AsLong method, yet the fraction survives: 1.5 is not cut to 1 on the way.
    EXPECT_EQ(r.floats[1], 1.5f);
    EXPECT_EQ(r.floats[2], 3.5f);
    EXPECT_EQ(r.ints[3], 0);
    EXPECT_EQ(r.ints[4], 255);
    EXPECT_EQ(r.ints[5], 7);
    EXPECT_EQ(r.ints[6], 1);
    EXPECT_EQ(r.floats[7], 16.0f);
    // A write also logs the old and the new value. Property 4 at index 0 appears there as SX,
    // going from 1 to 1.5.
    EXPECT_NE(test::CapturedLog::joined().find("SX: 1.000000 -> 1.500000"), std::string::npos)
        << test::CapturedLog::joined();
    // An element name the widget does not have ends the script, while a property missing from a
    // widget's kind only reads 0.
    EXPECT_FALSE(run("guielem p; p = guielem::get(\"screen.options\"); p.getGfxElementAsLong(\"nothing\", 0);"));
}

TEST_F(GuiElem, MembersPanelsAndFonts)
{
    ASSERT_TRUE(run("guielem p; p = guielem::get(\"screen.options\");"
                    "record(p.getChildrenCount(0)); guielem c; c = p.getChildren(0); record(c.sizex);"
                    "guielem b; b = guielem::get(\"screen.mainMenu.options\");"
                    "record(b.sizex); record(b.posx); b.font = \"LABELFONT\";"))
        << error;
    const std::vector<int32_t>& ints = scriptRecord().ints;
    ASSERT_EQ(ints.size(), 4u);
    EXPECT_EQ(ints[0], int32_t(dynamic_cast<PanelWidget*>(g_guiManager->getWidget("screen.options"))->getChildCount()));
    Widget* button = g_guiManager->getWidget("screen.mainMenu.options");
    // The four records are the child count, the child's width, the button's width and its x
    // position, so the button's values stand at 2 and 3. They are the measures on the screen.
    EXPECT_EQ(scriptRecord().floats[2], button->screenWidth());
    EXPECT_EQ(scriptRecord().floats[3], button->screenX());
    // The script wrote "LABELFONT"; the font is found without regard to case and keeps the
    // spelling of its definition.
    EXPECT_EQ(button->fontDef().name, "labelFont");
    // The float members cannot be written.
    EXPECT_TRUE(run("guielem b; b = guielem::get(\"screen.mainMenu.options\"); b.sizex = 3; record(b.sizex);"));
    // The assignment does not end the script, it just has no effect. The record still holds the
    // four values of the first run, hence the look at the last one.
    EXPECT_EQ(scriptRecord().floats.back(), button->screenWidth());
}

TEST_F(GuiElem, AnEmptyOrDeadVariableFailsAndOnlyLiveIdsMayBeAssigned)
{
    // A declared but never assigned variable holds no widget, so both a read and a write end the
    // script.
    EXPECT_FALSE(run("guielem g; g.getElementAsLong(12);"));
    EXPECT_FALSE(run("guielem g; g.setElementAsString(0, \"x\");"));
    {
        platform::ScopedQueuedMessageBox box;
        // The bad assignment brings up a message box. The queued answer "No" stands in for the
        // user, and the box is in force only within this block.
        box.box.queueAnswer(platform::kIdNo);
        // This writer reports success without writing a file. It is global, so it is removed again
        // once the script has run.
        CScriptThread::setCrashLogWriter([](const char*) { return true; });
        EXPECT_FALSE(run("guielem g; g = 123456;"));
        CScriptThread::setCrashLogWriter(nullptr);
        ASSERT_EQ(box.box.shown().size(), 1u);
        // The message shows the refused id in hexadecimal: 123456 is 0x0001E240.
        EXPECT_NE(box.box.shown()[0].text.find("invalid guielem assignment. guielem g = 0x0001E240."),
                  std::string::npos)
            << box.box.shown()[0].text;
    }
    // 0 is the one value besides a live id that may be assigned; it empties the variable. Looking
    // up an unknown path does not end the script either.
    EXPECT_TRUE(run("guielem g; g = 0; record(g); g = guielem::get(\"screen.nothing\"); record(g);")) << error;

    // A variable whose widget was deleted behaves as an empty one.
    CScriptIG script;
    ASSERT_TRUE(runScriptText(script, "guielem g; g = guielem::get(\"screen.options\"); record(g);")) << script.getError();
    const int32_t id = scriptRecord().ints.back();
    EXPECT_NE(id, 0);
    CScriptVarGuiElement held;
    // The id is accepted because the widget is still alive. The shutdown that follows deletes the
    // widget while this variable keeps holding it, and the variable must then answer nullptr, 0
    // and 0.0 instead of reaching into freed memory.
    ASSERT_TRUE(held.setValue(id));
    GuiShutdown();
    EXPECT_EQ(held.widget(), nullptr);
    EXPECT_EQ(held.getValue(), 0);
    EXPECT_EQ(held.getMemberFloatValue(CScriptVarGuiElement::M_SIZEX), 0.0f);
}

TEST_F(GuiElem, GlobalFunctionsFailWithoutAGuiManager)
{
    ASSERT_TRUE(run("record(guielem::enableTooltips(0)); record(guielem::playSfx(1));"
                    "record(guielem::swapPanels(\"screen.mainMenu\", \"screen.options\"));"
                    "record(guielem::showPanel(\"screen.nothing\"));"))
        << error;
    // The first three calls succeed. Showing an unknown panel answers 0 but lets the script go on,
    // unlike the calls without a manager below.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 1, 0}));
    EXPECT_FALSE(g_guiState.tooltipsEnabled);
    // The flag is global state, so it is switched on again for the tests that follow.
    g_guiState.tooltipsEnabled = true;
    EXPECT_TRUE(g_guiManager->getWidget("screen.options")->isVisible());
    GuiShutdown();
    // Each call gets a run of its own, since the first failure would end a common script before
    // the others were tried.
    for (const char* text : {"guielem::get(\"screen\");", "guielem::enableTooltips(1);", "guielem::playSfx(1);",
                             "guielem::showPanel(\"screen\");", "guielem::hidePanel(\"screen\");",
                             "guielem::swapPanels(\"a\", \"b\");"})
        EXPECT_FALSE(run(text)) << text;
}

}  // namespace
}  // namespace zq
