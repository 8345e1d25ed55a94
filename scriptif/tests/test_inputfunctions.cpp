// The key-name, key-binding, mouse and text-rendering script functions: names from the language
// texts, bindings and buttons through the game shell, glyphs drawn into a script's dimarray; and
// the help texts of these, the sound and the guielem functions.
#include <gtest/gtest.h>

#include "commands/tests/fakeshell.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/sprites/puregfx.h"
#include "platform/tests/tempfolder.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/mediafunctions/shortcutfunctions.h"
#include "scriptif/mediafunctions/textrenderfunctions.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqscript_lib/program/scriptcommandset.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zq {
namespace {

// Runs the text in a game engine with the fake shell installed; the printed output.
std::string runPrinting(test::FakeShell& shell, const char* text, bool* ok = nullptr)
{
    // The shell is a global that the script functions reach, so it goes in before the run and
    // comes out after it. A call made outside this helper, such as a direct ShortcutGetString,
    // runs without the shell.
    installGameShell(&shell);
    CScriptIG script;
    testing::internal::CaptureStdout();
    // Only the run itself is captured. Output printed before or after it does not reach the
    // returned text.
    const bool ran = runScriptText(script, text);
    const std::string out = testing::internal::GetCapturedStdout();
    installGameShell(nullptr);
    // With ok given, the caller judges the outcome, so a run that is meant to fail raises no test
    // failure here. Without it, a failed run is reported together with the script's own error.
    if (ok)
        *ok = ran;
    else
        EXPECT_TRUE(ran) << script.getError();
    return out;
}

// The recorder and g_tdb are globals shared by the tests of the program. The recorder is emptied
// before each test and the texts after it; otherwise key names loaded by one test would still be
// there for the test that expects every name to be empty.
class InputFunctions : public ::testing::Test {
protected:
    void SetUp() override { scriptRecord().clear(); }
    void TearDown() override { g_tdb.clear(); }

    // Key names as the language texts hold them: item 2, one column per virtual-key code.
    void loadKeyNames()
    {
        // The file is written under folder.path() but parsed by its bare name, so the parse
        // depends on relative names being looked up in this folder. The folder object has to
        // outlive the parse.
        platform::test::TempFolder folder(true);
        const std::string path = "keynames.txt";
        {
            // The inner block closes the stream, which flushes the text to disk before the parser
            // opens the file.
            std::ofstream file(folder.path() + "/" + path);
            // Each name line is a virtual-key code in decimal and its name: 17 is 0x11, 65 is 0x41
            // and 16 is 0x10, the bytes the key values below are put together from.
            file << "cols;256\nitem;2\n17;Ctrl\n65;A\n16;Shift\n";
        }
        // A fatal assertion leaves only this helper, not the test that called it; the caller goes
        // on with empty names and its own expectations then fail too.
        ASSERT_TRUE(CTextItemDb::parseTextFile(path.c_str(), g_tdb));
    }

    test::FakeShell shell;
};

TEST_F(InputFunctions, KeyNamesComeFromTheLanguageTextsJoinedByAPlus)
{
    loadKeyNames();
    struct Case {
        int32_t keys;
        const char* name;
    };
    // The low byte is the key and the byte above it the modifier key. 0x1141 splits into 0x11 = 17
    // "Ctrl" and 0x41 = 65 "A", joined as "Ctrl+A"; 0x41 has no upper byte and gets no plus. In
    // 0x1142 the key 0x42 has no name, but the plus stays.
    const Case cases[] = {
        {0x1141, "Ctrl+A"},
        {0x41, "A"},
        {0x1041, "Shift+A"},
        {0x7F1141, "Ctrl+A"},  // only the low 16 bits count
        {0x42, ""},            // a key without a name
        {0x1142, "Ctrl+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutGetString(c.keys), c.name) << c.keys;
    // 4417 is 0x1141 and 65 is 0x41, so the script function has to give the same names as the
    // direct calls above.
    EXPECT_EQ(runPrinting(shell, "string s; s = shortcut::getString(4417); print(s, \"|\");"
                                 "s = shortcut::getString(65); print(s, \"|\");"),
              "Ctrl+A|A|");
}

TEST_F(InputFunctions, WithoutLanguageTextsEveryNameIsEmpty)
{
    // The plus depends on the modifier byte being set, not on a name being found: two empty names
    // still give "+", while a lone key without a name gives an empty string.
    EXPECT_EQ(ShortcutGetString(0x1141), "+");
    EXPECT_EQ(ShortcutGetString(0x41), "");
}

TEST_F(InputFunctions, KeysBindHandsTheFirstCharacterAndTheThreadChoiceToTheShell)
{
    // The four calls cover a missing thread argument, a thread argument of 1 and one of 0. Missing
    // and 0 have to come out alike.
    runPrinting(shell, "record(keys::bind(1, \"a\", \"x = 1;\"));"
                       "record(keys::bind(5, \"Bee\", \"y = 2;\", 1));"
                       "record(keys::bind(0, \"c\", \"z = 3;\", 0));"
                       "record(keys::clear());");
    // The fake shell logs each binding as attributes, key character and script text, with "thread"
    // at the end when one was asked for. "Bee" arrives as "B", and the clear is logged as an entry
    // of its own rather than emptying the list.
    EXPECT_EQ(shell.boundKeys,
              (std::vector<std::string>{"1 a x = 1;", "5 B y = 2; thread", "0 c z = 3;", "clear"}));
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST_F(InputFunctions, MouseFunctionsReadTheShell)
{
    shell.mouseX = 320;
    shell.mouseY = 200;
    // Button 0 is up and buttons 1 and 2 are down, so a mixed-up index would show in the recorded
    // values.
    shell.mouseButtons = {false, true, true};
    runPrinting(shell, "record(mouse::getX()); record(mouse::getY());"
                       "record(mouse::getButtonStatus(0)); record(mouse::getButtonStatus(1));"
                       "record(mouse::getButtonStatus(2)); record(mouse::getButtonStatus(3));"
                       "record(mouse::getButtonStatus(-1));"
                       "record(mouse::getSelectedObject()); record(mouse::getHoverObject());");
    // In call order: the position 320 and 200, buttons 0 to 2 as 0, 1, 1, then 0 for the button
    // numbers 3 and -1 that lie outside the three, and 0 for both object queries, as the test sets
    // no selected or hovered object.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{320, 200, 0, 1, 1, 0, 0, 0, 0}));
}

// A font of two 2 x 2 glyphs, 'a' and 'b', with a line height of 2 + 3.
class TextRendering : public InputFunctions {
protected:
    // The base set-up runs first, then glyphs, table and fonts. The fonts get a pointer into this
    // fixture's table, so a test can swap a glyph by changing the table entry, without calling
    // setGlyphTable again.
    void SetUp() override
    {
        InputFunctions::SetUp();
        a = makeGlyph(0x1111, 0);
        b = makeGlyph(0x7FFF, 1);
        table['a'] = a;
        table['b'] = b;
        // The drawing tests use font numbers 1 and 9, which have to land on one of these two
        // fonts. Fonts left out here stay without glyphs.
        for (const char* name : {"fnt_small", "fnt_ig0"}) {
            CFont* font = standardFonts().find(name);
            // A fatal failure in SetUp skips the test body, but TearDown still runs and frees both
            // glyphs.
            ASSERT_NE(font, nullptr);
            font->setGlyphTable(table.data());
            font->setSpacing(1);
            font->setLineSpacing(3);
        }
    }
    // The shared fonts are reset first because they point to the table, and through it to the
    // glyphs freed next. The table itself goes with the fixture after this method.
    void TearDown() override
    {
        standardFonts().reset();
        pureGfx_free(a);
        pureGfx_free(b);
        InputFunctions::TearDown();
    }

    // An uncompressed 16-bit glyph of 2 x 2 pixels whose bottom-right pixel is transparent,
    // drawn one pixel right of the pen when offset.
    static PUREGFX* makeGlyph(uint16_t colour, int16_t offsetX)
    {
        PUREGFX* glyph = pureGfx_new(2, 2, 2);
        // The pixels lie row by row, so index y * 2 + x addresses them: 0 and 1 are the top row, 2
        // is the bottom-left and 3 the bottom-right pixel. A value of 0 counts as transparent.
        auto* pixels = reinterpret_cast<uint16_t*>(glyph->pData);
        pixels[0] = pixels[1] = pixels[2] = colour;
        pixels[3] = 0;
        glyph->sOffX = offsetX;
        glyph->usFlags = PGA_FORMAT16BIT | PGA_FORMAT0555;
        return glyph;
    }

    // Entries without a glyph stay null; only 'a' and 'b' are filled in by SetUp.
    std::array<PUREGFX*, CFont::kGlyphCount> table{};
    PUREGFX* a = nullptr;
    PUREGFX* b = nullptr;
};

TEST_F(TextRendering, TwoLinesStartTheSecondAtXZeroOneLineHeightLower)
{
    // Width of 'a': 2 + spacing 1; line height: extent 2 + line spacing 3.
    runPrinting(shell, "dimarray grid; grid.init(8, 8); grid.setValue(99, 7, 7);"
                       "font::renderTo(1, grid, \"ab\\nb\");"
                       "int y; int x; for (y = 0, y < 8, y++) { for (x = 0, x < 8, x++) {"
                       "record(grid.getValue(x, y)); } }");
    // Starting from zeros makes the comparison check the untouched cells as well: a pixel drawn at
    // a wrong place fails the test just as a missing one does.
    std::vector<int32_t> expected(64, 0);
    // The script records with y in the outer loop, so cell (x, y) is entry y * 8 + x: the pixel
    // (4, 1) of the first 'b' is entry 12.
    auto at = [&expected](int32_t x, int32_t y) -> int32_t& { return expected[size_t(y * 8 + x)]; };
    // 'a' at (0, 0); 'b' at pen x 3 with its offset of 1; the second line's 'b' at (0 + 1, 5).
    for (const auto& [x, y, value] : std::vector<std::array<int32_t, 3>>{
             {0, 0, 0x1111}, {1, 0, 0x1111}, {0, 1, 0x1111},
             {4, 0, 0x7FFF}, {5, 0, 0x7FFF}, {4, 1, 0x7FFF},
             {1, 5, 0x7FFF}, {2, 5, 0x7FFF}, {1, 6, 0x7FFF}})
        at(x, y) = value;
    EXPECT_EQ(scriptRecord().ints, expected) << "the old cell (7, 7) is cleared too";
}

TEST_F(TextRendering, PixelsAreSignExtendedAndOtherFontNumbersUseTheLastFont)
{
    // A packed glyph, drawn through its run stream.
    pureGfx_free(a);
    // The new glyph is stored in the member a so that TearDown frees it. The table entry has to be
    // replaced too, since it still holds the glyph that was just freed.
    a = makeGlyph(0x8001, 0);
    pureGfx_compress(a);
    table['a'] = a;
    // Font 9 is "fnt_ig0"; font 0 ("fnt_tiny") has no glyphs and draws nothing.
    runPrinting(shell, "dimarray grid; grid.init(3, 2);"
                       "font::renderTo(9, grid, \"a\"); record(grid.getValue(0, 0)); record(grid.getValue(1, 1));"
                       "font::renderTo(0, grid, \"a\"); record(grid.getValue(0, 0));");
    // 0x8001 read as a signed 16-bit value is -32767. The second value is the glyph's transparent
    // corner, and the third is 0 because drawing with font 0 clears the earlier pixel and adds
    // none.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{int16_t(0x8001), 0, 0}));
    // 9 and -1 both end at "fnt_ig0", while 3 has a font of its own, so the fallback takes numbers
    // below the range as well as above it.
    EXPECT_STREQ(renderFontName(9), "fnt_ig0");
    EXPECT_STREQ(renderFontName(-1), "fnt_ig0");
    EXPECT_STREQ(renderFontName(3), "fnt_ingame_bold");
}

TEST_F(TextRendering, ATextWiderThanTheArrayIsCut)
{
    // The array holds one row of two cells. The first 'a' fills both; its second pixel row and the
    // other three letters, at pen x 3, 6 and 9, fall outside and must not be written.
    runPrinting(shell, "dimarray grid; grid.init(2, 1); font::renderTo(1, grid, \"aaaa\");"
                       "record(grid.getValue(0, 0)); record(grid.getValue(1, 0));");
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0x1111, 0x1111}));
}

TEST_F(InputFunctions, WrongArgumentsFailTheCall)
{
    // In turn: a binding without its script text, a button query without a button, a plain number
    // where the dimarray belongs, and a key name without a key value.
    for (const char* text : {"keys::bind(1, \"a\");", "mouse::getButtonStatus();", "font::renderTo(1, 2, \"a\");",
                             "shortcut::getString();"}) {
        bool ok = true;
        runPrinting(shell, text, &ok);
        EXPECT_FALSE(ok) << text;
    }
    // The incomplete keys::bind must fail before it reaches the shell, so that no half-described
    // binding is made.
    EXPECT_TRUE(shell.boundKeys.empty());
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The help texts the console lists, as the functions give them.
TEST(InputSoundAndGuiHelpTexts, AreExact)
{
    // Each row is a function name and its help text. The comparison is exact, so spacing, brackets
    // and commas count as they stand, and a change to a help text needs the same change here.
    const char* const rows[][2] = {
        {"font::renderTo", "(fontno,dimarray&,str)"},
        {"shortcut::getString", "(iUb4ShortCut)"},
        {"keys::bind", "(lKPAttribs, cKey, pszScript [, bExecuteAsOwnThread = false ])"},
        {"keys::clear", "()"},
        {"mouse::getX", "()"},
        {"mouse::getY", "()"},
        {"mouse::getSelectedObject", "()"},
        {"mouse::getHoverObject", "()"},
        {"mouse::getButtonStatus", "(sButton(0=left,1=right,2=middle))"},
        {"game::setVolSFX", "(float fVol)"},
        {"game::getVolMusic", "()"},
        {"sound::setVolWarnings", "(float fVol)"},
        {"sound::getVolVoice", "()"},
        {"sound::release", "()"},
        {"soundfader::voice_fadeTo", "(float fVol, int iMs)"},
        {"snd::load", "(sBufferNr, pszFileName, lSBAttribs, [fVolume = 1.0, [sCopies=1 [,sMinimumDelay = 50]])"},
        {"snd::loadstream", "(sBufferNr, pszFileName, lSBAttribs [,lStartingSample = 0])"},
        {"snd::setEvent", "(sGroup, sEvent, lSndBufferAttribs, sSndBuffer, sDelay [sSndBuffer, sDelay, ...], [, "
                          "lSndBufferAttribs, sSndBuffer, sDelay [sSndBuffer, sDelay, ...]] , -1"},
        {"guielem.setElementAsString", "(sGEP,strValue[,sSubValue,sSubValue2])"},
        {"guielem.getElementAsString", "(sGEP[,sSubValue[,sSubValue]])"},
        {"guielem.setElementAsLong", "(sGEP[,sSubValue(eg. itemno)],sValue)"},
        {"guielem.getElementAsLong", "(sGEP)"},
        {"guielem.setGfxElementAsLong", "(sString,sGEP,sValue, [sSubValue])"},
        {"guielem.getGfxElementAsLong", "(sString,sGEP[,sSubValue])"},
        {"guielem.setGfxElementAsFloat", "(sString,sGEP,fValue, [sSubValue])"},
        {"guielem.getGfxElementAsFloat", "(sString,sGEP[,sSubValue])"},
        {"guielem.addElement", "(strName[,column[,failIfExists]])"},
        {"guielem.removeElement", "(index)"},
        {"guielem.getChildrenCount", "(sInteger)"},
        {"guielem.getChildren", "(sInteger)"},
        {"guielem::get", "(elementName)"},
        {"guielem::enableTooltips", "(sBoolean)"},
        {"guielem::showPanel", "(sString)"},
        {"guielem::hidePanel", "(sString)"},
        {"guielem::swapPanels", "(sString,sString)"},
        {"guielem::playSfx", "(soundId)"},
    };
    CScriptIG script;
    for (const auto& row : rows) {
        const ScriptCommandCallback callback = findGameScriptCallback(row[0]);
        ASSERT_NE(callback, nullptr) << row[0];
        // The help text is shared state. Emptying it first keeps a callback that sets nothing from
        // passing with the text of the row before.
        scriptSetHelpText("");
        CScriptLine line;
        // The callback is called directly, with a null first argument and an empty line, so the
        // help request has to be answered before the callback looks at either of them.
        EXPECT_TRUE(callback(nullptr, &script, &line, SCRIPT_OP_HELP)) << row[0];
        EXPECT_STREQ(scriptHelpText(), row[1]) << row[0];
    }
    // guielem.clear gives no help text.
    scriptSetHelpText("(previous)");
    CScriptLine line;
    // The call succeeds yet leaves the text set just before in place. A caller that lists help
    // therefore has to clear the text itself, as the loop above does.
    EXPECT_TRUE(findGameScriptCallback("guielem.clear")(nullptr, &script, &line, SCRIPT_OP_HELP));
    EXPECT_STREQ(scriptHelpText(), "(previous)");
}

}  // namespace
}  // namespace zq
