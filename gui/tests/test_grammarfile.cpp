// The description tokenizer: words, comments, quoted strings, typed requests and includes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/description/grammarfile.h"
#include "gui/tests/guifolder.h"
#include "zqgen_lib/itemdb/textitemdb.h"

namespace zq {
namespace {

// Exercises the tokenizer that turns a description into words, reading either a text given
// directly or a file with its includes spliced in. Loading already scans the text for includes, so
// an error can show up as a failed load with a report in GUI\parse_error.txt, or later as a
// ParseException when the word is read. Typed requests take the next word and convert it, and
// positions in the expanded text can be traced back to the file they came from. Tests that touch
// files work in a GuiFolder.
std::vector<std::string> words(const std::string& text)
{
    GrammarFile file;
    EXPECT_TRUE(file.loadText(text, "t.txt", 0));
    std::vector<std::string> out;
    while (file.nextWord())
        out.push_back(file.currentWord());
    return out;
}

// Gives the message of the first error, "load failed" if the text is refused before any word is
// read, or an empty string if it reads through to the end.
std::string errorOf(const std::string& text)
{
    GrammarFile file;
    if (!file.loadText(text, "t.txt", 1))
        return "load failed";
    try {
        while (file.nextWord()) {
        }
    } catch (const ParseException& error) {
        return error.message();
    }
    return "";
}

TEST(GrammarFile, SplitsWords)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Blanks, tabs, line feeds and commas separate words unless quoted, and a quote ends the word
    // before it. A comment starts only at the beginning of a word, so "x//y" stays whole. An empty
    // pair of quotes still counts as a word. The carriage return stays on the word here, whereas
    // loading from a file drops it, as the include test shows.
    const Case cases[] = {
        {"a,b  c", {"a", "b", "c"}},
        {"\"a,b  c\"", {"a,b  c"}},
        {"x//y z", {"x//y", "z"}},
        {"x // comment\ny", {"x", "y"}},
        {"x /* a\n b */ y", {"x", "y"}},
        {"ab\"cd\"", {"ab", "cd"}},
        {"\"\" x", {"", "x"}},
        {"\"/* not // a comment\"", {"/* not // a comment"}},
        {"a\r\nb", {"a\r", "b"}},
        {"a\tb\n\nc", {"a", "b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(c.text), c.words) << c.text;
}

TEST(GrammarFile, RaisesOnBrokenText)
{
    test::GuiFolder folder;
    // The string is cut off by the end of the text, yet the message is the one for a line feed.
    EXPECT_EQ(errorOf("\"open"), "new line found when parsing string");
    // Met before the end of the text, the error already fails the include scan.
    EXPECT_EQ(errorOf("\"open\nx\""), "load failed");
    // The report comes from the load that failed just before. Lines count from 1 and columns from
    // 0: the quote and "open" fill columns 0 to 4, so the line feed is met at column 5.
    EXPECT_EQ(folder.read("GUI\\parse_error.txt"), "t.txt\n(1,5) : '' : new line found when parsing string");
    EXPECT_EQ(errorOf("x /* open"), "end of file reached when looking for end of comment section beginning at ");
}

TEST(GrammarFile, RequestsTypedValues)
{
    struct Case {
        const char* word;
        uint32_t color;
    };
    // Six digits get an opaque alpha of FF. With eight digits the last two are the alpha and move
    // to the front: #11223344 becomes 0x44112233. The case of the digits does not matter.
    const Case cases[] = {
        {"#FF8000", 0xFFFF8000},
        {"#ff8000", 0xFFFF8000},
        {"#11223344", 0x44112233},
        {"#aBcDeF80", 0x80ABCDEF},
    };
    for (const Case& c : cases) {
        GrammarFile file;
        ASSERT_TRUE(file.loadText(c.word, "t.txt", 0));
        EXPECT_EQ(file.requestHexColor(true), c.color) << c.word;
    }
    // These are a wrong number of digits, letters that are not hexadecimal, a missing "#", and a
    // bad digit at the very end.
    for (const char* bad : {"#1234", "#GG0000", "123456A", "#12345z"}) {
        GrammarFile file;
        ASSERT_TRUE(file.loadText(bad, "t.txt", 0));
        try {
            file.requestHexColor(true);
            ADD_FAILURE() << bad;
        } catch (const ParseException& error) {
            EXPECT_EQ(error.message(), "wrong syntax for hexcolor value") << bad;
        }
    }
    GrammarFile file;
    // The integer requests use the leading number and ignore what follows it in the same word, so
    // "-20%" gives -20 and "12abc" gives 12.
    ASSERT_TRUE(file.loadText("-20% 12abc 2.5 word", "t.txt", 0));
    EXPECT_EQ(file.requestInt(true), -20);
    EXPECT_EQ(file.requestInt(true), 12);
    EXPECT_FLOAT_EQ(file.requestFloat(), 2.5f);
    EXPECT_EQ(file.requestString(), "word");
    // The four requests above have used up the text, so each kind of request now has to raise its
    // own message at the end.
    const std::pair<const char*, const char*> atEnd[] = {
        {"string", "End of file reached while trying to request string"},
        {"int", "End of file reached while trying to request integer"},
        {"float", "End of file reached while trying to request float"},
        {"color", "End of file reached while trying to request hexcolor"},
    };
    for (const auto& [kind, message] : atEnd) {
        try {
            const std::string k = kind;
            if (k == "string")
                file.requestString();
            else if (k == "int")
                file.requestInt(true);
            else if (k == "float")
                file.requestFloat();
            else
                file.requestHexColor(true);
            // Reached only if the request returned without raising.
            ADD_FAILURE() << kind;
        } catch (const ParseException& error) {
            EXPECT_EQ(error.message(), message);
        }
    }
}

TEST(GrammarFile, ExpectStopsAtBracesAndEnd)
{
    // The search skips other words but does not cross a brace, so a missing symbol is reported in
    // its own section. An empty message stands for a search that succeeds.
    const std::pair<const char*, const char*> cases[] = {
        {"a b target", ""},
        {"a { target", "New section reached while looking for symbol 'target'"},
        {"a } target", "End of section reached while looking for symbol 'target'"},
        {"a b", "End of file reached while looking for symbol 'target'"},
    };
    for (const auto& [text, message] : cases) {
        GrammarFile file;
        ASSERT_TRUE(file.loadText(text, "t.txt", 0));
        try {
            file.expect("target");
            // Getting here means nothing was raised, which is right only for the case with the
            // empty message.
            EXPECT_STREQ(message, "") << text;
        } catch (const ParseException& error) {
            EXPECT_EQ(error.message(), message) << text;
        }
    }
}

TEST(GrammarFile, UnreadGivesTheSameWordAgain)
{
    GrammarFile file;
    ASSERT_TRUE(file.loadText("one\n  two three", "t.txt", 0));
    file.nextWord();
    file.nextWord();
    const int32_t line = file.wordLine();
    const int32_t column = file.wordColumn();
    file.unreadWord();
    EXPECT_EQ(file.currentWord(), "one");
    ASSERT_TRUE(file.nextWord());
    EXPECT_EQ(file.currentWord(), "two");
    EXPECT_EQ(file.wordLine(), line);
    EXPECT_EQ(file.wordColumn(), column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 2);
}

TEST(GrammarFile, ComposesExceptionText)
{
    const ParseException error(3, 7, "message", "word");
    EXPECT_EQ(error.text(), "\n(3,7) : 'word' : message");
}

TEST(GrammarFile, SubstitutesLanguageTexts)
{
    test::GuiFolder folder;
    // The table holds a single text under number 5. A number without an entry, "@6", and a
    // reference that is no number, "@x", both give an empty string.
    folder.write("lng.txt", "cols;10\nitem;0\n5;Hello\n");
    CTextItemDb db;
    ASSERT_TRUE(CTextItemDb::parseTextFile("lng.txt", db));
    g_grammarTextDb = &db;
    GrammarFile file;
    ASSERT_TRUE(file.loadText("@5 @6 @x", "t.txt", 0));
    EXPECT_EQ(file.requestString(), "Hello");
    EXPECT_EQ(file.requestString(), "");
    EXPECT_EQ(file.requestString(), "");
    // The global pointer refers to a local table, so it is cleared before that table is destroyed.
    g_grammarTextDb = nullptr;
}

TEST(GrammarFile, SplicesIncludes)
{
    test::GuiFolder folder;
    folder.write("GUI\\main.txt", "a\n#include \"GUI\\inc.txt\"\nb c\r\n");
    folder.write("GUI\\inc.txt", "x\r\ny\n");
    folder.write("GUI\\short.txt", "#include \"GUI\\s.txt\" tail");
    folder.write("GUI\\s.txt", "s");
    GrammarFile file("GUI\\main.txt", 0);
    ASSERT_TRUE(file.isLoaded());
    // The directive is replaced by the included text, while the line feed behind it stays, which
    // leaves the empty line before "b c". Carriage returns from both files are gone.
    EXPECT_EQ(file.text(), "a\nx\ny\n\nb c\n");
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, int32_t>> places;
    while (file.nextWord()) {
        seen.push_back(file.currentWord());
        std::string name;
        int32_t line = 0;
        file.getFileAndLine(file.wordLine(), file.wordPosition(), name, line);
        places.emplace_back(name, line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "x", "y", "b", "c"}));
    EXPECT_EQ(places, (std::vector<std::pair<std::string, int32_t>>{{"GUI\\main.txt", 1},
                                                                     {"GUI\\inc.txt", 1},
                                                                     {"GUI\\inc.txt", 2},
                                                                     {"GUI\\main.txt", 3},
                                                                     {"GUI\\main.txt", 3}}));
    // What follows the directive on its line is kept, and an included file without a final line
    // feed joins it directly.
    GrammarFile shorter("GUI\\short.txt", 0);
    EXPECT_EQ(shorter.text(), "s tail");
    EXPECT_TRUE(file.dumpExpandedText());
    EXPECT_EQ(folder.read("GUI\\expanded.txt"), file.text());
}

TEST(GrammarFile, IncludeErrorsFailTheLoad)
{
    test::GuiFolder folder;
    folder.write("GUI\\nested.txt", "a #include \"GUI\\inner.txt\"");
    folder.write("GUI\\inner.txt", "b\n#include \"GUI\\x.txt\"");
    folder.write("GUI\\missing.txt", "#include \"GUI\\none.txt\"");
    folder.write("GUI\\outside.txt", "#include \"..\\secret.txt\"");
    folder.write("GUI\\comment.txt", "a /* open to the end");

    EXPECT_FALSE(GrammarFile("GUI\\nested.txt", 0).isLoaded());
    EXPECT_EQ(folder.read("GUI\\parse_error.txt"),
              "GUI\\inner.txt\n(2,0) : '#include' : Nested #include files are not allowed\n");
    // Column 10 is the first character of the path: "#include", the blank and the quote fill
    // columns 0 to 9.
    EXPECT_FALSE(GrammarFile("GUI\\missing.txt", 0).isLoaded());
    EXPECT_EQ(folder.read("GUI\\parse_error.txt"),
              "GUI\\missing.txt\n(1,10) : 'GUI\\none.txt' : Could not open included file ");
    // A path that leads out of the folder is refused with the same message as a missing file.
    EXPECT_FALSE(GrammarFile("GUI\\outside.txt", 0).isLoaded());
    EXPECT_NE(folder.read("GUI\\parse_error.txt").find("Could not open included file "), std::string::npos);

    // An unclosed comment at the very end passes the include scan and is raised when read.
    GrammarFile comment("GUI\\comment.txt", 0);
    ASSERT_TRUE(comment.isLoaded());
    // The first call still gets "a"; the second runs into the open comment and raises.
    comment.nextWord();
    EXPECT_THROW(comment.nextWord(), ParseException);
}

TEST(GrammarFile, RefusesOversizedDescriptions)
{
    test::GuiFolder folder;
    // One character above the limit is enough to have the file refused.
    folder.write("GUI\\big.txt", std::string(size_t(GrammarFile::kMaxTextSize) + 1, 'a'));
    EXPECT_FALSE(GrammarFile("GUI\\big.txt", 0).isLoaded());
}

}  // namespace
}  // namespace zq
