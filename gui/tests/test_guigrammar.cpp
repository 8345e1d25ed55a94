// The GUI description grammar and the descriptor it fills: sections, statements, attributes,
// element blocks, record copies and every error a file can cause.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/description/guigrammarfile.h"
#include "gui/tests/guifolder.h"

namespace zq {
namespace {

// A small description parsed from a file of the test folder.
struct Parsed {
    // The file has to be in the folder before the grammar is built from its name, and parse() is
    // skipped when loading fails, so ok stays false in both failure cases.
    explicit Parsed(const std::string& text, const char* name = "GUI\\t.txt")
    {
        folder.write(name, text);
        grammar = std::make_unique<GuiGrammarFile>(name);
        ok = grammar->isLoaded() && grammar->parse();
    }
    const GuiFileDescriptor& d() const { return grammar->descriptor(); }
    // Walks the panel list comparing keys and hands back a borrowed pointer that lives as long as
    // this Parsed. Null means no panel has that key.
    const GuiPanelDef* find(const char* name) const
    {
        for (const auto& [key, record] : d().panels()) {
            if (key == name)
                return record.get();
        }
        return nullptr;
    }
    // The panel must exist, since the result of find() is dereferenced directly. A widget of
    // another type makes the reference cast throw std::bad_cast, which fails the test instead of
    // reading the wrong record.
    template <class T>
    const T& widget(const char* panelName, size_t index) const
    {
        return dynamic_cast<const T&>(*find(panelName)->widgets.at(index));
    }
    // Reads the report the parser left on disk, so tests can compare it with the text held in
    // memory by errorText().
    std::string error() const { return folder.read("GUI\\parse_error.txt"); }

    // Declared before grammar so that the folder is created first and destroyed last, outliving
    // the grammar that reads from it.
    test::GuiFolder folder;
    std::unique_ptr<GuiGrammarFile> grammar;
    bool ok = false;
};

// Leaves the panel's brace open: a case appends its widgets and must add the closing brace itself.
const char* const kPanelHead = " panel p { size 10 10 position 0 0 ";

TEST(GuiGrammar, ReadsTheExampleDescription)
{
    const Parsed parsed(R"(img pic { file "GUI\a.tga" }
hugeimg bg { file "GUI\bg" tilesize 128 resdepend }
color frame #FF000080
font f1 { id 3 colorDisabled #112233 shadow 1 fx fxAddSource }
button bclass {
  size 100 20
  position 1 2
  gfxElements { pic look { position 4 5 } }
  caption "Caption"
  onMouseClick() { menu_click(); }
}
panel screen.x {
  size 100% 100%
  position center center
  bclass b1 { position 5 -20% }
}
)");
    // Stops the test here on failure, because the lookups below dereference their results.
    ASSERT_TRUE(parsed.ok) << parsed.grammar->errorText();
    const GuiResourceDef* bg = parsed.d().getResource("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->kind, 1);
    EXPECT_EQ(bg->file, "GUI\\bg");
    EXPECT_EQ(bg->tileSize, 128);
    EXPECT_TRUE(bg->resolutionDependent);
    // The pic entry gives no tilesize, so 64 is the value a resource gets when the attribute is
    // absent.
    EXPECT_EQ(parsed.d().getResource("pic")->tileSize, 64);
    const GuiFontDef* font = parsed.d().getFont("f1");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->id, 3);
    // Six hex digits carry no alpha and come out opaque: #112233 becomes 0xFF112233.
    EXPECT_EQ(font->colorDisabled.colors[0], 0xFF112233u);
    EXPECT_EQ(font->shadow, 1);
    EXPECT_EQ(font->blend, 1);
    // Eight digits are written red, green, blue, alpha but stored with alpha on top: #FF000080
    // becomes 0x80FF0000.
    EXPECT_EQ(parsed.grammar->findColor("frame")->colors[0], 0x80FF0000u);

    const GuiPanelDef* screen = parsed.find("screen.x");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->nested);
    // A percentage keeps its plain number in width and is told apart by the mode, here 1.
    EXPECT_EQ(screen->widthMode, 1);
    EXPECT_EQ(screen->width, 100);
    EXPECT_EQ(screen->xMode, 3);
    const auto& button = parsed.widget<GuiButtonDef>("screen.x", 0);
    EXPECT_EQ(button.name, "b1");
    EXPECT_EQ(button.text, "Caption");
    // The size comes from bclass, while the position given in b1 replaces the class's 1 2.
    EXPECT_EQ(button.width, 100);
    EXPECT_EQ(button.x, 5);
    // A negative percentage has its own mode, 4, and the number keeps its sign.
    EXPECT_EQ(button.yMode, 4);
    EXPECT_EQ(button.y, -20);
    // The action is kept as source text without its outer braces. The blank before the closing
    // brace stays in the text.
    EXPECT_EQ(button.actions[ACTION_CLICK], "menu_click(); ");
    // The derived widget shares the class's element records.
    const GuiWidgetDef* cls = parsed.d().getWidgetClass("bclass");
    ASSERT_EQ(button.elements.size(), 1u);
    // Compares the records themselves, not their contents: a change made through one widget's
    // element would show in the class and in every widget derived from it.
    EXPECT_EQ(button.elements[0][0], cls->elements[0][0]);
    EXPECT_EQ(button.elements[0][0]->first[0], 4);
}

struct RecordCase {
    const char* what;
    // This is the whole description handed to Parsed. Cases that need just widgets put kPanelHead
    // in front; others declare classes, fonts or colours first.
    std::string text;  // widgets of panel "p"
    // Runs after a successful parse. An ASSERT inside it leaves that one function, so the
    // following cases still run.
    std::function<void(const Parsed&)> check;
};

TEST(GuiGrammar, EdgeCases)
{
    const RecordCase cases[] = {
        {"only panels", "panel p { size 1 2 position 3 4 }",
         [](const Parsed& p) { EXPECT_EQ(p.find("p")->height, 2); }},
        {"word after the last panel ends the parse", "panel p { size 1 2 position 3 4 } junk { {",
         [](const Parsed& p) { EXPECT_TRUE(p.ok); }},
        {"named colour with a hex colour",
         "color c red #00FF00 panel p { size 1 1 position 0 0 }",
         [](const Parsed& p) {
             const GuiColorDef* c = p.grammar->findColor("c");
             // A colour may list several values, by name or in hex, and they are stored in the
             // order written.
             EXPECT_EQ(c->count, 2);
             EXPECT_EQ(c->colors[0], 0xFFFF0000u);
             EXPECT_EQ(c->colors[1], 0xFF00FF00u);
         }},
        {"color after colorGreyed is passed over",
         "font f { id 1 colorGreyed #010203 color #040506 } panel p { size 1 1 position 0 0 }",
         [](const Parsed& p) {
             EXPECT_EQ(p.d().getFont("f")->colorGreyed.colors[0], 0xFF010203u);
             // The late color statement raises no error, yet its value is not stored and the field
             // stays zero.
             EXPECT_EQ(p.d().getFont("f")->color.colors[0], 0u);
         }},
        {"alignment words", std::string(kPanelHead) +
             "button a { size 1 1 position 0 0 align right } button b { size 1 1 position 0 0 align hcenter "
             "vcenter } button c { size 1 1 position 0 0 align font ff } }",
         [](const Parsed& p) {
             EXPECT_EQ(p.widget<GuiButtonDef>("p", 0).alignment, 4);
             // Several words after one align merge into a single value.
             EXPECT_EQ(p.widget<GuiButtonDef>("p", 1).alignment, 18);
             // The word font is not an alignment, so align ends there with 0 and font is read as
             // the next attribute with the value ff.
             EXPECT_EQ(p.widget<GuiButtonDef>("p", 2).alignment, 0);
             EXPECT_EQ(p.widget<GuiButtonDef>("p", 2).font, "ff");
         }},
        {"list box items and columns", std::string(kPanelHead) +
             "listbox l { size 1 1 position 0 0 column \"T\" 50% item \"a\" 2\n item \"b\" selected } }",
         [](const Parsed& p) {
             const auto& l = p.widget<GuiListBoxDef>("p", 0);
             // A column width in percent is stored as a negative number, so 50% becomes -50.
             EXPECT_EQ(l.columnWidths, std::vector<int32_t>{-50});
             // One column is declared, but the item placed in column 2 grows the list to indices
             // 0, 1 and 2.
             ASSERT_EQ(l.columns.size(), 3u);
             EXPECT_EQ(l.columns[2], std::vector<std::string>{"a"});
             EXPECT_EQ(l.columns[0], std::vector<std::string>{"b"});
             // Item b has no column number and goes to column 0. The selection is its row there,
             // 0, although it is the second item in the file.
             EXPECT_EQ(l.selected, 0);
         }},
        {"state index grows the lists", std::string(kPanelHead) +
             "label l { size 1 1 position 0 0 gfxElements @3 { rect r { filled } } gfxElements { } } }",
         [](const Parsed& p) {
             const auto& l = p.widget<GuiLabelDef>("p", 0);
             // @3 addresses state 3, so the list grows to four entries and the ones before it are
             // empty. The later block without an index leaves state 3 untouched.
             ASSERT_EQ(l.elements.size(), 4u);
             EXPECT_TRUE(l.elements[0].empty());
             ASSERT_EQ(l.elements[3].size(), 1u);
             // With no fx given, a rect gets 110, just as a label without align gets 17 below.
             EXPECT_EQ(l.elements[3][0]->blend, 110);
             EXPECT_TRUE(l.elements[3][0]->flag);
             EXPECT_EQ(l.alignment, 17);
         }},
        {"nested braces in an action", std::string(kPanelHead) +
             "button b { size 1 1 position 0 0 onMouseEnter() { if (a) { b( \"}\" ); } } } }",
         [](const Parsed& p) {
             // Braces are counted to find the end of the action, but not inside quotes. If the
             // quoted one counted, the depth would go 1, 2, 1 and reach 0 at the brace closing the
             // if, cutting the text short.
             EXPECT_EQ(p.widget<GuiButtonDef>("p", 0).actions[ACTION_ENTER], "if (a) { b( \"}\" ); } ");
         }},
        {"derived widget gives position alone",
         "checkbox c { size 10 10 position 0 0 checked caption \"x\" }" + std::string(kPanelHead) +
             "c d { position 5 6 tooltip \"a\\nb\" } }",
         [](const Parsed& p) {
             const auto& c = p.widget<GuiCheckBoxDef>("p", 0);
             EXPECT_TRUE(c.checked);
             EXPECT_EQ(c.text, "x");
             EXPECT_EQ(c.width, 10);
             EXPECT_EQ(c.x, 5);
             // The file holds a backslash followed by n, which the parser turns into a real line
             // break.
             EXPECT_EQ(c.tooltip, "a\nb");
         }},
        {"layout modes", std::string(kPanelHead) + "picture a { size -20 30% position -5 center } "
                                                   "picture b { size center 7 position -100% 100% } }",
         [](const Parsed& p) {
             const GuiWidgetDef& a = *p.find("p")->widgets[0];
             // Modes seen here: 1 for a percentage, 2 for a negative plain number, 3 for center
             // and 4 for a negative percentage. Sizes and positions share the numbering.
             EXPECT_EQ(a.widthMode, 2);
             EXPECT_EQ(a.width, -20);
             EXPECT_EQ(a.heightMode, 1);
             EXPECT_EQ(a.xMode, 2);
             EXPECT_EQ(a.yMode, 3);
             const GuiWidgetDef& b = *p.find("p")->widgets[1];
             EXPECT_EQ(b.widthMode, 3);
             EXPECT_EQ(b.xMode, 4);
             EXPECT_EQ(b.x, -100);
             EXPECT_EQ(b.yMode, 1);
         }},
        {"panel classes copy their records",
         "label l { size 1 1 position 0 0 } panelclass pc { size 5 5 position 0 0 l x { } panel inner "
         "{ size 1 1 position 0 0 } } panel top { size 9 9 position 0 0 pc a { position 1 1 } pc b { } } "
         "pc alone { size 3 3 }",
         [](const Parsed& p) {
             const GuiPanelDef* top = p.find("top");
             ASSERT_EQ(top->panels.size(), 2u);
             EXPECT_TRUE(top->panels[0]->nested);
             EXPECT_EQ(top->panels[0]->x, 1);
             EXPECT_EQ(top->panels[1]->width, 5);
             EXPECT_EQ(top->panels[0]->panels.size(), 1u);
             // Each panel made from the class owns separate widget records, unlike gfx elements,
             // which derived widgets share with their class.
             EXPECT_NE(top->panels[0]->widgets[0].get(), top->panels[1]->widgets[0].get());
             // A panel made from a class is marked nested even at the top level, whereas one
             // written with the panel keyword there is not.
             EXPECT_TRUE(p.find("alone")->nested);
             EXPECT_FALSE(p.d().getPanelClass("pc")->nested);
         }},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed parsed(c.text);
        // A failed parse ends the whole test, skipping the remaining cases, because the checks
        // dereference records that might not exist.
        ASSERT_TRUE(parsed.ok) << parsed.grammar->errorText();
        c.check(parsed);
    }
}

TEST(GuiGrammar, EveryErrorNamesFileAndLine)
{
    const std::string head = kPanelHead;
    const std::pair<std::string, const char*> cases[] = {
        {"\nbogus", "unknown symbol found when looking for resources"},
        {"color c #FFFFFF\nbogus", "unknown symbol found when looking for colors"},
        {"font f { id 1 }\ncolor c #FFFFFF", "unknown symbol found when looking for fonts"},
        {"font f { id 1 }\npanelclass x", "unknown symbol found when looking for fonts"},
        {"label l { size 1 1 position 0 0 }\nbogus", "unknown symbol found when looking for widget classes"},
        {"label l { size 1 1 position 0 0 } panelclass c { size 1 1 position 0 0 }\nbogus",
         "unknown symbol found when looking for panel classes"},
        {"\nborderimg b { file x }", "parseResource called with wrong token"},
        {"font f {\nid 1", "end of file reached within font definition"},
        {"label l { size 1 1 position 0 0\nsize 1 1 }", "size must be set before position"},
        {"label l { size 1 1 position 0 0 } l m {\nsize 1 1 size 2 2 }", "size is already defined"},
        {"inputbox i { size 1 1 position 0 0\ncaption \"x\" }", "invalid attribute for this type of widget"},
        {"label l { size 1 1 position 0 0\nbogus }", "unknown symbol inside widget definition\n"},
        {head + "\nbogus }", "unknown symbol inside panel definition"},
        {head + "label l { size 1 1 position 0 0 gfxElements\nbogus } }", " '{' was expected"},
        {head + "label l { size 1 1 position 0 0 gfxElements { rect r {\n} } } }",
         "unknown symbol inside rect definition"},
        {"img i { file x }" + head + "label l { size 1 1 position 0 0 gfxElements { i e {\nrepeat } } } }",
         "attribute is only valid for 'hugeimg' resources"},
        {"img i { file x }" + head + "label l { size 1 1 position 0 0 gfxElements { i e {\nbogus } } } }",
         "unknown symbol inside image/hugeimage/border definition"},
        {head + "label l { size 1 1 position 0 0 gfxElements {\nbogus } } }",
         "unknown symbol inside gfxElements definition"},
        {head + "label l { size 1 1 position 0 0 gfxElements { rect r { fx\nfxBogus } } } }", "invalid fx mode"},
        {"color c\nnocolour", "undefined color id"},
        {"color c\n#12345", "wrong syntax for hexcolor value"},
        {"img i {\n}", "End of section reached while looking for symbol 'file'"},
        {"img i {\n{ file x }", "New section reached while looking for symbol 'file'"},
        {"img\ni", "End of file reached while looking for symbol '{'"},
        {"img i {\nfile", "End of file reached while trying to request string"},
        {"label l { size 1 1 position\n0", "End of file reached while trying to request integer"},
        {"img i { file x } hugeimg h { file y }" + head +
             "label l { size 1 1 position 0 0 gfxElements { h e { stretch\n1", 
         "End of file reached while trying to request float"},
        {"label l { size 1 1 position 0 0 tooltip\n\"open", "new line found when parsing string"},
        {"img i { file x tilesize\n0 }", "tilesize out of range"},
        {head + "label l { size 1 1 position 0 0 gfxElements\n@64 { } } }", "gfxElements state index out of range"},
        {head + "listbox l { size 1 1 position 0 0\nitem \"a\" -1 } }", "list box column out of range"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        const Parsed parsed(text);
        EXPECT_FALSE(parsed.ok);
        const std::string error = parsed.error();
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test. The column after the comma is left open.
        EXPECT_EQ(error.rfind("GUI\\t.txt\n(2,", 0), 0u) << error;
        // The offending symbol stands between position and message, so the message is looked for
        // anywhere in the text.
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_EQ(parsed.grammar->errorText(), error) << "the error text names the file";
    }
}

TEST(GuiGrammar, ErrorsInIncludedFilesNameThem)
{
    test::GuiFolder folder;
    // The word bogus is passed over while the parser looks for size. The error comes at the
    // closing brace, column 16 counted from 0, which is the position expected below.
    folder.write("GUI\\inc.txt", "label l { size 1 1 position 0 0 }\nlabel m { bogus }\n");
    folder.write("GUI\\main.txt", "// classes\n#include \"GUI\\inc.txt\"\npanel p { size 1 1 position 0 0\nx }");
    GuiGrammarFile grammar("GUI\\main.txt");
    ASSERT_TRUE(grammar.isLoaded());
    EXPECT_FALSE(grammar.parse());
    EXPECT_EQ(folder.read("GUI\\parse_error.txt"),
              "GUI\\inc.txt\n(2,16) : '' : End of section reached while looking for symbol 'size'");
    // With the included file repaired, parsing gets past it and reaches the error in the main
    // file.
    folder.write("GUI\\inc.txt", "label l { size 1 1 position 0 0 }\nlabel m { size 1 1 position 0 0 }\n");
    GuiGrammarFile second("GUI\\main.txt");
    EXPECT_FALSE(second.parse());
    EXPECT_EQ(folder.read("GUI\\parse_error.txt"),
              "GUI\\main.txt\n(4,0) : 'x' : unknown symbol inside panel definition");
}

TEST(GuiGrammar, PanelsNestedTooDeeplyEndTheParse)
{
    std::string text;
    for (int32_t i = 0; i < 70; ++i)
        text += "panel p { size 1 1 position 0 0\n";
    // Closes every panel, leaving the depth as the one thing wrong with the text.
    text += std::string(70, '}');
    const Parsed parsed(text);
    EXPECT_FALSE(parsed.ok);
    EXPECT_NE(parsed.error().find("(65,0) : 'panel' : panels nested too deeply"), std::string::npos) << parsed.error();
}

}  // namespace
}  // namespace zq
