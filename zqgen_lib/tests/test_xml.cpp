// Tests of the markup reader and writer: parsing, look-ups, writing and the limits.
#include "zqgen_lib/markup/xml.h"

#include "capturelog.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/text/shid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using zq::xmlTag;
using zq::test::CapturedLog;

namespace {

// Fixture that sends the log to CapturedLog. SetUp() clears it before installing the hook, so an
// expected log text holds nothing from an earlier test, and TearDown() removes the hook again.
class Xml : public ::testing::Test {
protected:
    void SetUp() override
    {
        CapturedLog::clear();
        zq::setSeverityLogHook(CapturedLog::hook);
    }
    void TearDown() override { zq::setSeverityLogHook(nullptr); }

    static std::string logged() { return CapturedLog::joined(); }
};

std::string str(const zq::_string& s)
{
    return s.text();
}

// The tree as one line: name, attributes, text and children, for comparing two parses.
std::string describe(const xmlTag& t)
{
    // The marks keep apart nodes that would otherwise read the same: a self-closing tag a with x=1
    // gives "a x=[1] / {}", and without the slash it gives "a x=[1] {}".
    std::string out = t.special ? "!" : "";
    out += str(t.name);
    for (const auto& a : t.attributes)
        out += " " + str(a->name) + "=[" + str(a->value) + "]";
    out += t.selfClosing ? " /" : "";
    out += " {" + str(t.text) + "}";
    for (const auto& c : t.children)
        out += " (" + describe(*c) + ")";
    return out;
}

}  // namespace

TEST_F(Xml, AttributesQuotedAndBare)
{
    xmlTag t;
    const char* text = "<a x=\"1 2\" y=3>hi</a>";
    // A successful parse returns the number of bytes consumed, closing tag included. Later tests
    // show the other results: -1 for an error and 0 when there is no complete tag.
    EXPECT_EQ(t.parseNextTag(text, false), int32_t(std::strlen(text)));
    EXPECT_EQ(str(t.name), "a");
    ASSERT_EQ(t.attributes.size(), 2u);
    EXPECT_EQ(str(t.getAttribute("x")), "1 2");
    // Attribute names are looked up without regard to case, so "Y" finds y.
    EXPECT_EQ(str(t.getAttribute("Y")), "3");
    EXPECT_EQ(str(t.text), "hi");
    EXPECT_FALSE(t.getAttribute("z").hasText());
    EXPECT_EQ(t.findAttribute("z"), -1);
}

TEST_F(Xml, TextAfterTheFirstChildIsDropped)
{
    xmlTag t;
    EXPECT_GT(t.parseNextTag("<a><b/>text</a>", false), 0);
    ASSERT_EQ(t.children.size(), 1u);
    EXPECT_EQ(str(t.children[0]->name), "b");
    EXPECT_TRUE(t.children[0]->selfClosing);
    EXPECT_EQ(str(t.text), "");
}

TEST_F(Xml, TidyText)
{
    struct Case {
        const char* markup;
        const char* text;
    };
    // Tidying trims each line and drops blank ones, which turns the first case into two lines.
    // Content of nothing but white space around a line break is the exception and stays as a
    // single line break.
    const Case cases[] = {
        {"<a>\n  line one  \n\n line two\n</a>", "line one\nline two"},
        {"<a></a>", ""},
        {"<a>\t\n\t</a>", "\n"},
        {"<a>  just this </a>", "just this"},
        {"<a>\r\n x \r\n</a>", "x"},
    };
    for (const Case& c : cases) {
        xmlTag t;
        EXPECT_GT(t.parseNextTag(c.markup, true), 0) << c.markup;
        EXPECT_EQ(str(t.text), c.text) << c.markup;
        // hasText() is true even for the empty element, so its empty text differs from the result
        // for a missing attribute, where hasText() is false.
        EXPECT_TRUE(t.text.hasText()) << c.markup;
    }
    xmlTag untidy;
    untidy.parseNextTag("<a>\n  x  </a>", false);
    EXPECT_EQ(str(untidy.text), "\n  x  ");
}

TEST_F(Xml, SyntaxErrorsLogTheirPiece)
{
    struct Case {
        const char* markup;
        const char* line;
    };
    // Each markup breaks one rule: a closing name that does not match, an attribute without a
    // value, a doubled equals sign, a hyphen in an attribute name, a space after the slash, and a
    // tag without a name. The message quotes only the offending piece, not the text around it.
    const Case cases[] = {
        {"<a></b>", "[E] [xml]: </b> found without opening tag.\n"},
        {"<r><a x></a></r>", "[E] [xml]: tag '<a x>' not valid.\n"},
        {"<r><a x==1></a></r>", "[E] [xml]: tag '<a x==1>' not valid.\n"},
        {"<r><a b-c=1></a></r>", "[E] [xml]: tag '<a b-c=1>' not valid.\n"},
        {"<r></ r></r>", "[E] [xml]: tag '</ r>' not valid.\n"},
        {"<r><></r>", "[E] [xml]: tag '<>' not valid.\n"},
    };
    for (const Case& c : cases) {
        CapturedLog::clear();
        xmlTag t;
        EXPECT_EQ(t.parseNextTag(c.markup, false), -1) << c.markup;
        EXPECT_EQ(logged(), c.line) << c.markup;
    }

    // The tags built so far stay, the failed child included.
    xmlTag root;
    // Because a failed parse leaves a partial tree behind, callers must go by the return value and
    // not by the presence of children.
    EXPECT_FALSE(root.parseAll("<ok/><r><a x></a></r>", false));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(str(root.children[1]->name), "r");
}

TEST_F(Xml, LoggedPiecesAreCut)
{
    const std::string piece = "<r " + std::string(300, 'x') + ">";
    xmlTag t;
    EXPECT_EQ(t.parseNextTag(("<a>" + piece + "</a>").c_str(), false), -1);
    // The piece is 304 characters long; the log keeps the first 200, so its closing bracket is
    // missing there.
    EXPECT_EQ(logged(), "[E] [xml]: tag '" + piece.substr(0, 200) + "' not valid.\n");
}

TEST_F(Xml, SpecialNodesStayOpaque)
{
    xmlTag root;
    const char* text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE x SYSTEM \"file:///etc/passwd\">\n"
        "<!-- a <comment> -->\n<x a=\"&amp;\">&ext;<!-- inner --><y/></x>";
    EXPECT_TRUE(root.parseAll(text, true));
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_TRUE(root.children[0]->special);
    EXPECT_EQ(str(root.children[0]->text), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(str(root.children[1]->text), "<!DOCTYPE x SYSTEM \"file:///etc/passwd\">");
    // The bracket inside the comment does not end it; a comment runs up to its own end mark.
    EXPECT_EQ(str(root.children[2]->text), "<!-- a <comment> -->");
    const xmlTag& x = *root.children[3];
    EXPECT_EQ(str(x.getAttribute("a")), "&amp;") << "entities are never expanded";
    // The inner comment and y are the two children. The text in front of them is dropped although
    // it comes before the first child.
    ASSERT_EQ(x.children.size(), 2u);
    EXPECT_TRUE(x.children[0]->special);
    EXPECT_EQ(str(x.text), "") << "mixed content keeps only the tags";
}

TEST_F(Xml, NextToken)
{
    EXPECT_EQ(str(xmlTag::nextToken("<a b='1'>rest")), "<a b='1'>");
    EXPECT_EQ(str(xmlTag::nextToken("<!-- x > y -->z")), "<!-- x > y -->");
    EXPECT_EQ(str(xmlTag::nextToken("some text<a>")), "some text");
    EXPECT_EQ(str(xmlTag::nextToken("tail")), "tail");
    // A tag or comment without its end gives an empty token, even when, as in the next line, a
    // lone closing bracket follows.
    EXPECT_EQ(str(xmlTag::nextToken("<a unfinished")), "");
    EXPECT_EQ(str(xmlTag::nextToken("<!-- unfinished >")), "");
}

TEST_F(Xml, ParseTagFlags)
{
    xmlTag t;
    // White space around the tag, line breaks inside it and spaces around the equals sign are all
    // accepted.
    EXPECT_TRUE(t.parseTag("  <a\r\n k = \"v\" />\t"));
    EXPECT_EQ(str(t.name), "a");
    EXPECT_TRUE(t.selfClosing);
    EXPECT_EQ(str(t.getAttribute("k")), "v");
    EXPECT_TRUE(t.parseTag("</ns:b>"));
    EXPECT_TRUE(t.closing);
    EXPECT_EQ(str(t.name), "ns:b");
    // A closing tag may neither close itself nor carry attributes, and a piece without an opening
    // bracket is no tag at all.
    EXPECT_FALSE(t.parseTag("</b/>"));
    EXPECT_FALSE(t.parseTag("</b c>"));
    EXPECT_FALSE(t.parseTag("a>"));
    EXPECT_TRUE(t.parseTag("<a k=1 k=2>"));
    ASSERT_EQ(t.attributes.size(), 1u) << "a repeated attribute replaces the value";
    EXPECT_EQ(str(t.getAttribute("k")), "2");
}

TEST_F(Xml, QuotedValuesKeepEveryByte)
{
    // Latin-1 letters of German texts, and the characters that split a tag.
    const std::string quoted = "Gr\xfc\xdf" "e \xfd\xfe\xff <b>=";
    // The literal above is split after \xdf because a hex escape takes in every hex digit that
    // follows, and the letter e is one. Inside quotes the brackets and the equals sign belong to
    // the value and do not end the tag.
    xmlTag t;
    EXPECT_TRUE(t.parseTag(("<a t=\"" + quoted + "\" u=\"\xfc\xfc\">").c_str()));
    EXPECT_EQ(str(t.getAttribute("t")), quoted);
    EXPECT_EQ(str(t.getAttribute("u")), "\xfc\xfc");
    xmlTag root;
    EXPECT_TRUE(root.parseAll("<w v=\"\xfc\xfd\xfe\xff\">S\xfc\xdf</w>", true));
    EXPECT_EQ(str(root.children[0]->getAttribute("v")), "\xfc\xfd\xfe\xff");
    EXPECT_EQ(str(root.children[0]->text), "S\xfc\xdf");
}

TEST_F(Xml, FindByPathAndChildren)
{
    xmlTag root;
    ASSERT_TRUE(root.parseAll("<cfg><ui><Panel id=\"p\"/></ui><net/></cfg>", true));
    zq::_shId path("CFG/ui/panel");
    path.next();  // the search starts at the current component
    zq::_shId full("cfg/UI/Panel");
    // The path starts with the children of the tag it is called on, so the root itself has no
    // component in it. Names match without regard to case.
    const xmlTag* panel = root.findByPath(full);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(str(panel->getAttribute("id")), "p");
    EXPECT_STREQ(full.current(), "cfg") << "the cursor is left where it was";

    zq::_shId missing("cfg/nothing/panel");
    EXPECT_EQ(root.findByPath(missing), nullptr);
    // A failed search puts the cursor back too, although cfg had already matched.
    EXPECT_STREQ(missing.current(), "cfg");

    xmlTag* cfg = root.getChild(0);
    EXPECT_STREQ(path.current(), "ui");
    // With the cursor already on "ui", the same panel is found from cfg, one level further down.
    EXPECT_EQ(cfg->findByPath(path), panel);
    EXPECT_STREQ(path.current(), "ui");
    EXPECT_EQ(cfg->findChild("NET"), 1);
    EXPECT_EQ(cfg->findChild("none"), -1);
    EXPECT_EQ(cfg->getChild(5), nullptr);

    int32_t visited = 0;
    root.forEach([&](xmlTag&) { ++visited; });
    // The count includes the tag forEach() is called on: root, cfg, ui, Panel and net.
    EXPECT_EQ(visited, 5);
}

TEST_F(Xml, WritingOneTag)
{
    xmlTag b;
    b.name = "b";
    b.setAttribute("k", "v");
    b.text = "t";
    // write() adds the indentation and a line break at the end; toText() adds neither.
    EXPECT_EQ(str(b.write(0)), "<b k=\"v\">t</b>\n");
    EXPECT_EQ(str(b.toText()), "<b k=\"v\">t</b>");
    // Setting an existing name replaces its value in place, and an attribute with an empty value
    // is still written.
    b.setAttribute("k", "w");
    b.setAttribute("m", "");
    b.text.clear();
    b.selfClosing = true;
    EXPECT_EQ(str(b.toText()), "<b k=\"w\" m=\"\"/>");
    // The argument of write() is a number of spaces, not a nesting level.
    EXPECT_EQ(str(b.write(2)), "  <b k=\"w\" m=\"\"/>\n");
}

TEST_F(Xml, WritingANestedTree)
{
    xmlTag root;
    ASSERT_TRUE(root.parseAll("<?xml version=\"1.0\"?><menu id=\"main\"><item key=\"n\">New game</item>"
                              "<group><item key=\"l\" off=\"1\"/><!-- later --></group>"
                              "<note>two\nlines</note></menu>",
                              false));
    // The nameless root writes only its children, and each level below it adds four spaces.
    // Special nodes start at column 0 at whatever depth they stand. Text of one line stays beside
    // its tags, while text of several lines gets lines of its own, one level deeper.
    EXPECT_EQ(str(root.write(0)),
              "<?xml version=\"1.0\"?>\n"
              "    <menu id=\"main\">\n"
              "        <item key=\"n\">New game</item>\n"
              "        <group>\n"
              "            <item key=\"l\" off=\"1\"/>\n"
              "<!-- later -->\n"
              "        </group>\n"
              "        <note>\n"
              "            two\n"
              "            lines\n"
              "        </note>\n"
              "    </menu>\n");
    EXPECT_EQ(str(root.toText()),
              "<?xml version=\"1.0\"?><menu id=\"main\"><item key=\"n\">New game</item>"
              "<group><item key=\"l\" off=\"1\"/><!-- later --></group><note>two\nlines</note></menu>");
}

TEST_F(Xml, TidyContentSurvivesARoundTrip)
{
    const char* text =
        "<?xml version=\"1.0\"?>\n<layout name=\"hud\" w=\"800\">\n"
        "  <frame id=\"f1\" pos=\"1 2\">\n    Text of the frame\n    second line\n  </frame>\n"
        "  <frame id=\"f2\"/>\n  <!-- note -->\n  <list><e>1</e><e>2</e><e v=\"a=b\"/></list>\n"
        "</layout>\n";
    xmlTag first;
    ASSERT_TRUE(first.parseAll(text, true));
    // Both forms must give the same tree: the spaces and line breaks that write() adds are removed
    // again by the tidy parse, which is why this test parses with tidying on.
    for (const zq::_string& written : {first.toText(), first.write(0)}) {
        xmlTag second;
        ASSERT_TRUE(second.parseAll(written.text(), true)) << written.text();
        EXPECT_EQ(describe(second), describe(first)) << written.text();
    }
}

TEST_F(Xml, NestingLimit)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    xmlTag t;
    EXPECT_EQ(t.parseNextTag(deep.c_str(), false), -1);
    // A single line is expected: the levels that are already open do not repeat the error while
    // the parse unwinds.
    EXPECT_EQ(logged(), "[E] [xml]: tags nested deeper than 256 levels.\n");

    // Exactly 256 levels still fit, so the limit is inclusive.
    std::string ok;
    for (int i = 0; i < 256; ++i)
        ok += "<d>";
    for (int i = 0; i < 256; ++i)
        ok += "</d>";
    xmlTag fits;
    EXPECT_EQ(fits.parseNextTag(ok.c_str(), false), int32_t(ok.size()));
}

TEST_F(Xml, TagCountLimit)
{
    // Tiny tags stay far inside the size limit; the count bounds what one parse builds.
    const auto tiny = [](int32_t n) {
        std::string out;
        for (int32_t i = 0; i < n; ++i)
            out += "<t/>";
        return out;
    };
    const std::string log = "[E] [xml]: more than 131072 tags not parsed.\n";
    struct Case {
        std::string text;
        bool all;  // parseAll, else parseNextTag
        bool fits;
    };
    // The enclosing r counts as a tag, so it leaves room for kMaxTags - 1 inside. parseAll() does
    // not count the root it fills, so there the full kMaxTags fit.
    const Case cases[] = {
        {"<r>" + tiny(xmlTag::kMaxTags - 1) + "</r>", false, true},
        {"<r>" + tiny(xmlTag::kMaxTags) + "</r>", false, false},
        {tiny(xmlTag::kMaxTags), true, true},
        {tiny(xmlTag::kMaxTags + 1), true, false},
    };
    for (const Case& c : cases) {
        // The log gathers lines across the loop, so without this a later case would also see the
        // error of an earlier one.
        CapturedLog::clear();
        xmlTag t;
        if (c.all)
            EXPECT_EQ(t.parseAll(c.text.c_str(), false), c.fits) << c.text.size();
        else
            EXPECT_EQ(t.parseNextTag(c.text.c_str(), false), c.fits ? int32_t(c.text.size()) : -1) << c.text.size();
        EXPECT_EQ(logged(), c.fits ? "" : log) << c.text.size();
    }
    // The count is per parse: a second parse of a fitting text fits again.
    xmlTag again;
    const std::string fits = "<r>" + tiny(xmlTag::kMaxTags - 1) + "</r>";
    EXPECT_EQ(again.parseNextTag(fits.c_str(), false), int32_t(fits.size()));
    EXPECT_EQ(again.parseNextTag(fits.c_str(), false), int32_t(fits.size()));
}

TEST_F(Xml, SizeLimit)
{
    std::string big = "<a>";
    big.append(9 << 20, 'x');
    big += "</a>";
    xmlTag t;
    EXPECT_EQ(t.parseNextTag(big.c_str(), false), -1);
    EXPECT_EQ(logged(), "[E] [xml]: text longer than 8388608 bytes not parsed.\n");
    CapturedLog::clear();
    xmlTag root;
    EXPECT_FALSE(root.parseAll(big.c_str(), false));
    // The size is checked before any tag is built, so the refused text leaves no partial tree,
    // unlike a syntax error.
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(logged(), "[E] [xml]: text longer than 8388608 bytes not parsed.\n");

    std::string edge = "<a>";
    // The two tags take 3 + 4 = 7 bytes, which brings the text to exactly 8388608, the largest
    // size that still parses.
    edge.append((8 << 20) - 7, 'x');
    edge += "</a>";
    ASSERT_EQ(edge.size(), size_t(8 << 20));
    xmlTag fits;
    EXPECT_EQ(fits.parseNextTag(edge.c_str(), false), int32_t(edge.size()));
}

TEST_F(Xml, ParseAllStopsAtTheEnd)
{
    xmlTag root;
    EXPECT_TRUE(root.parseAll("  lead <a/> mid <b>x</b> tail ", true));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(str(root.children[1]->text), "x");
    xmlTag none;
    EXPECT_TRUE(none.parseAll("", true));
    // Text without a tag, and a tag that never ends, count as nothing to parse: the result is 0,
    // not the -1 of an error, and no child is added.
    EXPECT_EQ(none.parseNextTag("just text", true), 0);
    EXPECT_EQ(none.parseNextTag("<a unfinished", true), 0);
    EXPECT_TRUE(none.children.empty());
}
