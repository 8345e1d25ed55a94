/*
 * Pins down the behaviour of the string class, the free text helpers and the component walker in
 * independent cases. The string cases build a string, change it and compare text, length, capacity
 * or a returned pointer. Strings built with a growth step as second argument keep a cached length,
 * so checking the length after an edit also tests that the edit updated that cache. The
 * distinction between a string without a buffer and one holding an empty text runs through many
 * checks. The bracket test changes sets shared through free functions and puts the defaults back
 * before it ends.
 */
#include "zqgen_lib/text/shid.h"
#include "zqgen_lib/text/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using zq::_string;

namespace {

// Reads through text(), which gives "" for a string without a buffer; c_str() gives null there,
// and building a std::string from null is undefined.
std::vector<std::string> texts(const std::vector<_string>& pieces)
{
    std::vector<std::string> out;
    for (const _string& p : pieces)
        out.emplace_back(p.text());
    return out;
}

using Pieces = std::vector<std::string>;

}  // namespace

TEST(String, DefaultIsEmptyWithoutBuffer)
{
    _string s;
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_STREQ(s.text(), "");
    EXPECT_FALSE(s.hasText());
    // Having no buffer counts as null, which differs from an empty text: the string equals null
    // and another bufferless string, but not "".
    EXPECT_TRUE(s.equals(nullptr, true));
    EXPECT_FALSE(s.equals("", true));
    EXPECT_TRUE(s == nullptr);
    EXPECT_FALSE(s == "");
    EXPECT_FALSE(s == _string(""));
    EXPECT_TRUE(s == _string());
    EXPECT_EQ(s.at(0), nullptr);
    EXPECT_EQ(s.toInt(), 0);
    // On a string that has text, an empty search text is found at the start; here there is no
    // buffer to point into.
    EXPECT_EQ(s.find("", true), nullptr);
}

TEST(String, StoringRuleCapacities)
{
    _string s;
    s.assign("");
    EXPECT_EQ(s.capacity(), 64);
    EXPECT_TRUE(s.hasText());

    _string t;
    // Storing rounds up past the bytes needed, even from an exact multiple of the step: 63 + 1 =
    // 64 gives 64 * (64 / 64 + 1) = 128.
    t.assign(std::string(63, 'x').c_str());
    EXPECT_EQ(t.capacity(), 128);
    EXPECT_EQ(t.length(), 63);

    _string u("short");
    ASSERT_EQ(u.capacity(), 64);
    const char* before = u.c_str();
    // With its terminator this takes 63 bytes, the largest need that the rule still maps to 64, so
    // the present buffer is enough.
    u.assign(std::string(62, 'y').c_str());
    EXPECT_EQ(u.capacity(), 64);
    EXPECT_EQ(u.c_str(), before);  // reused, not reallocated
    EXPECT_EQ(u.length(), 62);

    _string g(nullptr, 16);
    g.assign("0123456789abcdef");  // 16 + 1 -> 32
    EXPECT_EQ(g.capacity(), 32);
}

TEST(String, AppendGrowsByWholeStepsAndKeepsCachedLength)
{
    // Appending adds whole steps to the capacity already held and sizes them by the new text
    // alone; free bytes left in the old buffer are not deducted.
    _string s(nullptr, 8);
    EXPECT_TRUE(s.keepsLength());
    s.append("abc");  // 0 + 8 * (3 / 8 + 1)
    EXPECT_EQ(s.capacity(), 8);
    s.append("defg");  // fits: 3 + 4 + 1 <= 8
    EXPECT_EQ(s.capacity(), 8);
    s.append("hijklmnopq");  // 8 + 8 * (10 / 8 + 1) = 24
    EXPECT_EQ(s.capacity(), 24);
    EXPECT_STREQ(s.c_str(), "abcdefghijklmnopq");
    EXPECT_EQ(s.length(), 17);

    s += _string("!");
    EXPECT_EQ(s.length(), 18);
    // A null source leaves both the text and the cached length alone.
    s.append(nullptr);
    EXPECT_EQ(s.length(), 18);
}

TEST(String, AppendAndInsertOwnText)
{
    _string s("abc");
    // The source ends at the terminator that the first copied character overwrites. The length
    // must therefore be fixed before writing, or the copy would run on into its own output.
    s.append(s.c_str());
    EXPECT_STREQ(s.c_str(), "abcabc");

    _string big(std::string(60, 'a').c_str());
    big.append(big.c_str());  // reallocates while reading its own old buffer
    EXPECT_EQ(big.length(), 120);

    _string ins("xyz");
    // Opening the gap at position 1 moves the "yz" that is also part of the source. The result
    // must still be x + xyz + yz, built from the text as it was before the move.
    ins.insert(1, ins.c_str());
    EXPECT_STREQ(ins.c_str(), "xxyzyz");

    _string self("same");
    self = self;
    EXPECT_STREQ(self.c_str(), "same");
    // The source lies inside the destination buffer, so the old text must stay readable until the
    // tail has been moved to the front.
    self.set(self.c_str() + 2);
    EXPECT_STREQ(self.c_str(), "me");
    self.assign(self.c_str() + 1);
    EXPECT_STREQ(self.c_str(), "e");
}

TEST(String, CopyKeepsGrowAndCapacityButNotTheCache)
{
    _string a("hello", 32);
    // Raises the capacity to 32 * (100 / 32 + 1) = 128, well above the 32 that "hello" needs, so
    // the next check can tell a copied capacity from a recomputed one.
    a.reserve(100, true);
    _string b(a);
    EXPECT_EQ(b.capacity(), a.capacity());
    EXPECT_EQ(b.growStep(), 32);
    // The original was built with a step and caches its length; the copy takes over the step but
    // counts its length afresh.
    EXPECT_FALSE(b.keepsLength());
    EXPECT_STREQ(b.c_str(), "hello");
    // Separate buffers mean that editing or destroying one string leaves the other's text intact.
    EXPECT_NE(b.c_str(), a.c_str());

    _string none;
    _string c(none);
    EXPECT_FALSE(c.hasText());
}

TEST(String, ReleaseKeepsTheCacheMode)
{
    // The step given equals the default of 64, so what turns the length cache on is passing a
    // step, not its value. Clearing drops the text but keeps that mode.
    _string kept("abc", 64);
    kept.clear();
    EXPECT_TRUE(kept.keepsLength());
    EXPECT_EQ(kept.length(), 0);
    _string counted("abc");
    counted.clear();
    EXPECT_FALSE(counted.keepsLength());
    EXPECT_FALSE(counted.hasText());
}

TEST(String, AssignNReserveFitsFillSpaces)
{
    _string s(nullptr, 64);
    s.assignN(3, "abcdef");
    EXPECT_STREQ(s.c_str(), "abc");
    EXPECT_EQ(s.length(), 3);
    s.assignN(10, "ab");  // shorter source: the length stays true
    EXPECT_EQ(s.length(), 2);
    // A negative count lifts the limit and takes the whole source.
    s.assignN(-1, "whole");
    EXPECT_STREQ(s.c_str(), "whole");
    // A null source drops the buffer, whereas an empty source would leave an empty text.
    s.assignN(2, nullptr);
    EXPECT_FALSE(s.hasText());

    _string r("text");
    // The storing rule applies to the requested size: 64 * (200 / 64 + 1) = 256.
    r.reserve(200, true);
    EXPECT_EQ(r.capacity(), 256);
    EXPECT_STREQ(r.c_str(), "text");
    r.reserve(1, true);  // never loses the text
    EXPECT_STREQ(r.c_str(), "text");
    // Without keeping, the old text is given up and the capacity may shrink: 64 * (10 / 64 + 1) =
    // 64.
    r.reserve(10, false);
    EXPECT_STREQ(r.c_str(), "");
    EXPECT_EQ(r.capacity(), 64);

    _string f("ab");
    // The terminator counts: 2 + 61 + 1 = 64 bytes fit exactly, one character more does not.
    EXPECT_TRUE(f.fits(61));
    EXPECT_FALSE(f.fits(62));
    // The argument is added to the capacity, not to the text length: 64 + 10 = 74.
    f.grow(10);
    EXPECT_EQ(f.capacity(), 128);  // reserve 74 keeping
    EXPECT_STREQ(f.c_str(), "ab");

    _string sp(nullptr, 64);
    sp.fillSpaces(5);
    EXPECT_STREQ(sp.c_str(), "     ");
    EXPECT_EQ(sp.length(), 5);
    // A negative count acts as zero and leaves an empty text in a buffer, since c_str() is not
    // null.
    sp.fillSpaces(-3);
    EXPECT_STREQ(sp.c_str(), "");
}

TEST(String, At)
{
    _string s("abcd");
    // Negative positions count back from the end, so with four characters the range runs from -4
    // to 4.
    EXPECT_EQ(*s.at(-1), 'd');
    EXPECT_EQ(*s.at(-4), 'a');
    // The position equal to the length is valid and points at the terminator; one further gives
    // null.
    EXPECT_EQ(s.at(4), s.c_str() + 4);
    EXPECT_EQ(*s.at(4), '\0');
    EXPECT_EQ(s.at(5), nullptr);
    EXPECT_EQ(s.at(-5), nullptr);
}

TEST(String, RemoveAndCutRight)
{
    struct Case {
        const char* text;
        int count;
        int pos;
        const char* expected;
    };
    // The count comes before the position. A negative position uses up part of the count: 1 at -3
    // leaves -2, so nothing goes. A count that reaches past the end cuts the rest, and a position
    // at or beyond the length changes nothing.
    const Case cases[] = {
        {"abcdef", 3, -1, "cdef"},  // pos -1 shortens the count to 2
        {"abcdef", 2, 1, "adef"},
        {"abcdef", 10, 2, "ab"},
        {"abcdef", 4, 2, "ab"},
        {"abcdef", 0, 1, "abcdef"},
        {"abcdef", 1, -3, "abcdef"},
        {"abcdef", 1, 6, "abcdef"},
        {"abcdef", 1, 99, "abcdef"},
    };
    for (const Case& c : cases) {
        // The step switches the length cache on, so the length check below compares the cached
        // value with a real count.
        _string s(c.text, 64);
        s.remove(c.count, c.pos);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text << " " << c.count << " " << c.pos;
        EXPECT_EQ(s.length(), int(std::strlen(c.expected)));
    }

    _string t("abc");
    // Cutting every character leaves an empty text, not a string without a buffer.
    t.cutRight(3);
    EXPECT_TRUE(t.hasText());
    EXPECT_STREQ(t.c_str(), "");
    _string u("abcdef", 64);
    u.cutRight(2);
    EXPECT_STREQ(u.c_str(), "abcd");
    EXPECT_EQ(u.length(), 4);

    _string none;
    // Removing from a string without a buffer must not create one.
    none.remove(1, 0);
    EXPECT_FALSE(none.hasText());
}

TEST(String, InsertAndMid)
{
    _string s("ad", 64);
    s.insert(1, "bc");
    EXPECT_STREQ(s.c_str(), "abcd");
    // The position equal to the length is allowed and appends.
    s.insert(4, "e");
    EXPECT_STREQ(s.c_str(), "abcde");
    // Past the length and below zero the call does nothing; unlike in at(), a negative position is
    // not counted from the end.
    s.insert(6, "x");
    s.insert(-1, "x");
    EXPECT_STREQ(s.c_str(), "abcde");
    EXPECT_EQ(s.length(), 5);

    _string full(std::string(63, 'a').c_str());  // capacity 128: 63 + 65 >= 128
    // The result has 63 + 65 = 128 characters and needs 129 bytes. A check that left out the
    // terminator would stay at 128 and write one byte past the buffer.
    full.insert(0, std::string(65, 'b').c_str());
    EXPECT_EQ(full.length(), 128);
    EXPECT_GT(full.capacity(), 128);

    _string m("hello world");
    EXPECT_STREQ(m.mid(6, 5).c_str(), "world");
    // A count beyond the end is shortened to what remains, here five characters.
    EXPECT_STREQ(m.mid(6, 50).c_str(), "world");
    // Uses text() for the empty results, so the check holds whether or not they own a buffer.
    EXPECT_STREQ(m.mid(0, 0).text(), "");
    EXPECT_STREQ(m.mid(-1, 3).text(), "");
    EXPECT_STREQ(m.mid(11, 3).text(), "");
}

TEST(String, TrimReplaceAndRemoveChars)
{
    _string s("  \tabc \t", 64);
    // The argument is a set of characters, stripped from both ends in whatever order they occur.
    s.trim(" \t");
    EXPECT_STREQ(s.c_str(), "abc");
    EXPECT_EQ(s.length(), 3);
    _string only("   ");
    // When every character is strippable, the scans from both ends must stop at each other and
    // leave an empty text.
    only.trim(" ");
    EXPECT_STREQ(only.c_str(), "");

    _string r("a,b;c");
    r.replaceChars(",;", ' ');
    EXPECT_STREQ(r.c_str(), "a b c");

    _string q("a.b \"c.d e\" f.g");
    // The two arguments pair up by position, '.' with '_' and ' ' with '~', and the change applies
    // between the quotes alone; the dots outside stay.
    q.translateQuoted(". ", "_~");
    EXPECT_STREQ(q.c_str(), "a.b \"c_d~e\" f.g");

    _string rc("a-b-c", 64);
    rc.removeChars("-");
    EXPECT_STREQ(rc.c_str(), "abc");
    EXPECT_EQ(rc.length(), 3);

    _string eq("a = b  ==  c =d", 64);
    // Blanks next to an equals sign go, on either side, while a run such as "==" stays together.
    eq.removeBlanksAroundEquals();
    EXPECT_STREQ(eq.c_str(), "a=b==c=d");
    EXPECT_EQ(eq.length(), 8);
}

TEST(String, Replace)
{
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        const char* expected;
    };
    // A null replacement deletes the matches. An empty search text matches nothing here, although
    // find() reports it at the start; replacing it could otherwise go on without end.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // scans on after each inserted text
        {"one two one", "one", "1", "1 two 1"},
        {"a--b--c", "--", nullptr, "abc"},
        {"abc", "", "x", "abc"},
        {"abc", "zz", "x", "abc"},
    };
    for (const Case& c : cases) {
        _string s(c.text, 16);
        s.replace(c.what, c.with);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text;
        EXPECT_EQ(s.length(), int(std::strlen(c.expected)));
    }
}

TEST(String, Find)
{
    _string s("Hello World");
    // The flag asks for an exact match of case. A hit is a pointer into the string's own buffer,
    // so it can be compared with an offset from c_str().
    EXPECT_EQ(s.find("World", true), s.c_str() + 6);
    EXPECT_EQ(s.find("world", true), nullptr);
    EXPECT_EQ(s.find("WORLD", false), s.c_str() + 6);
    EXPECT_EQ(s.find("xyz", false), nullptr);
    EXPECT_EQ(s.find("", false), s.c_str());
    EXPECT_TRUE(s.equals("hello world", false));
    EXPECT_FALSE(s.equals("hello world", true));
    EXPECT_FALSE(s.equals("hello", false));
    EXPECT_TRUE(_string("abc").equals("ABC", false));
    EXPECT_FALSE(_string("abc").equals("ABC", true));
    EXPECT_EQ(s.findLastBackslash(), nullptr);
}

TEST(String, Conversions)
{
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number.
    EXPECT_EQ(_string("  -42xyz").toInt(), -42);
    EXPECT_EQ(_string("+7").toLong(), 7);
    // A value too large for 32 bits stops at the maximum instead of wrapping round.
    EXPECT_EQ(_string("99999999999").toInt(), INT32_MAX);
    EXPECT_FLOAT_EQ(_string("1.5e1").toFloat(), 15.0f);
    EXPECT_EQ(_string("ff").hexValue(), 255u);
    // Counts separators, not fields: these three semicolons bound four fields.
    EXPECT_EQ(_string("a;b;;c").countSemicolons(), 3);
    _string path("a\\b\\c");
    EXPECT_EQ(path.findLastBackslash(), path.c_str() + 3);

    _string c("MiXed 1");
    c.toUpper();
    EXPECT_STREQ(c.c_str(), "MIXED 1");
    c.toLower();
    EXPECT_STREQ(c.c_str(), "mixed 1");
}

TEST(String, Format)
{
    _string s(nullptr, 64);
    s.format("%d-%s", 12, "ab");
    EXPECT_STREQ(s.c_str(), "12-ab");
    EXPECT_EQ(s.length(), 5);
    s.appendf("/%03d", 7);
    EXPECT_STREQ(s.c_str(), "12-ab/007");
    EXPECT_STREQ(_string().setInt(-5).c_str(), "-5");
    // The float nearest to 1.005 lies slightly below it, so two decimals round down to 1.00 rather
    // than up to 1.01.
    EXPECT_STREQ(_string().setFloat2(1.005f).c_str(), "1.00");
    s.format("%s%s", s.c_str(), "!");  // may format its own text
    EXPECT_STREQ(s.c_str(), "12-ab/007!");

    const std::string huge(70000, 'q');
    _string cut;
    // Output above the limit is cut to kMaxFormatLength rather than refused.
    cut.format("%s", huge.c_str());
    EXPECT_EQ(cut.length(), _string::kMaxFormatLength);
}

// Formats from four threads at once; if they shared one scratch buffer, a thread would sooner or
// later read back another's numbers.
TEST(String, FormatScratchIsPerThread)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so the elements do not move, and each thread writes only its
    // own element. That is why no lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it; the vector is
        // captured by reference and must outlive the joins below.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                _string s;
                s.format("%d:%d", t, i);
                const std::string expected = std::to_string(t) + ":" + std::to_string(i);
                if (expected != s.c_str())
                    ++failures[t];
            }
        });
    }
    // Joining first makes the threads' writes visible to the loop that reads the counts.
    for (std::thread& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(String, Classifiers)
{
    struct Case {
        const char* text;
        bool integer, isFloat, alpha, alnum, alnumDash, nameChars, content;
    };
    // A lone sign passes as integer and float because no digit is required, yet ".5" fails as a
    // float and exponents are not accepted. Names allow ':' but not '-'. Tabs and line ends are no
    // content, a space is, and a byte outside ASCII counts as content without being a letter.
    const Case cases[] = {
        {"-", true, true, false, false, true, false, true},
        {"+", true, true, false, false, false, false, true},
        {"123", true, true, false, true, true, true, true},
        {"1.5", false, true, false, false, false, false, true},
        {"1.2.3", false, false, false, false, false, false, true},
        {".5", false, false, false, false, false, false, true},
        {"1e5", false, false, false, true, true, true, true},
        {"abc", false, false, true, true, true, true, true},
        {"a-b", false, false, false, false, true, false, true},
        {"ns:tag", false, false, false, false, false, true, true},
        {"", false, false, false, false, false, false, false},
        {"\t\r\n", false, false, false, false, false, false, false},
        {" ", false, false, false, false, false, false, true},
        {"\xe4", false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const _string s(c.text);
        EXPECT_EQ(s.isInteger(), c.integer) << c.text;
        EXPECT_EQ(s.isFloat(), c.isFloat) << c.text;
        EXPECT_EQ(s.isAlpha(), c.alpha) << c.text;
        EXPECT_EQ(s.isAlnum(), c.alnum) << c.text;
        EXPECT_EQ(s.isAlnumOrDash(), c.alnumDash) << c.text;
        EXPECT_EQ(s.isNameChars(), c.nameChars) << c.text;
        EXPECT_EQ(s.hasContent(), c.content) << c.text;
    }
    EXPECT_TRUE(_string("0x1f").isHexNumber());
    EXPECT_FALSE(_string("0x").isHexNumber());
    EXPECT_FALSE(_string().isInteger());
}

TEST(String, Split)
{
    // The last argument of split() drops empty pieces. The vector is reused, and the comparisons
    // show that a call leaves nothing from the one before.
    std::vector<_string> pieces;
    EXPECT_EQ(_string("a,,b").split(",", pieces, false), 3);
    EXPECT_EQ(texts(pieces), (Pieces{"a", "", "b"}));
    EXPECT_EQ(_string("a,,b").split(",", pieces, true), 2);
    EXPECT_EQ(texts(pieces), (Pieces{"a", "b"}));
    // An empty text is one empty piece that owns a buffer, whereas a string without a buffer,
    // tested below, gives no pieces.
    EXPECT_EQ(_string("").split(",", pieces, false), 1);
    EXPECT_EQ(texts(pieces), (Pieces{""}));
    EXPECT_TRUE(pieces[0].hasText());
    EXPECT_EQ(_string("a,").split(",", pieces, false), 2);
    EXPECT_EQ(texts(pieces), (Pieces{"a", ""}));
    // The separators form a set of single characters; neighbours such as "; " make an empty piece
    // between them, which the flag drops.
    EXPECT_EQ(_string(" a; b ,c ").split(" ;,", pieces, true), 3);
    EXPECT_EQ(texts(pieces), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(_string("").split(",", pieces, true), 0);
    EXPECT_EQ(_string().split(",", pieces, false), 0);
    EXPECT_TRUE(pieces.empty());
}

TEST(String, SplitPath)
{
    struct Case {
        const char* text;
        Pieces expected;
    };
    // Dots split a path only outside brackets, and a trailing dot yields a final empty piece.
    const Case cases[] = {
        {"a.b[c.d].e", {"a", "b[c.d]", "e"}},
        {"x[1.5].y", {"x[1.5]", "y"}},
        {"a.", {"a", ""}},
        {"a", {"a"}},
        {"m[1][2.5].n", {"m[1][2.5]", "n"}},  // a pair right after a pair keeps its dots
        {"a[b.c", {"a[b.c"}},                   // unmatched: the walk stops
        {"a[[b.c]].d", {"a[[b.c]]", "d"}},
    };
    std::vector<_string> pieces;
    for (const Case& c : cases) {
        // The count comes back as a 16-bit value, so the expected size is cast to the same type.
        EXPECT_EQ(_string(c.text).splitPath(pieces), int16_t(c.expected.size())) << c.text;
        EXPECT_EQ(texts(pieces), c.expected) << c.text;
    }
}

TEST(String, FindMatchingBracket)
{
    _string nested("[a[b]c]");
    EXPECT_EQ(nested.findMatchingBracket(0), nested.c_str() + 6);
    // Starting at the inner bracket finds the inner partner at 4, while the outer search has to
    // skip that pair and ends at 6.
    EXPECT_EQ(nested.findMatchingBracket(2), nested.c_str() + 4);
    EXPECT_EQ(nested.findMatchingBracket(1), nullptr);  // not an opening bracket
    EXPECT_EQ(nested.findMatchingBracket(-1), nullptr);
    EXPECT_EQ(nested.findMatchingBracket(7), nullptr);
    _string early("[a]b]");
    EXPECT_EQ(early.findMatchingBracket(0), early.c_str() + 2);
    EXPECT_EQ(_string("[ab").findMatchingBracket(0), nullptr);
    EXPECT_EQ(_string().findMatchingBracket(0), nullptr);

    // Nesting may go 256 deep; one level more gives null even though the brackets balance.
    std::string deep(257, '[');
    deep += std::string(257, ']');
    EXPECT_EQ(_string(deep.c_str()).findMatchingBracket(0), nullptr);
    std::string ok(256, '[');
    ok += std::string(256, ']');
    _string okay(ok.c_str());
    // The 512 characters put the partner of the first bracket at the last index, 511.
    EXPECT_EQ(okay.findMatchingBracket(0), okay.c_str() + 511);

    // Opening and closing characters pair up by their position in the two sets.
    zq::setBracketChars("[(", "])");
    _string mixed("[a(b]c)]");
    EXPECT_EQ(mixed.findMatchingBracket(0), nullptr);  // ']' closes another pair than '('
    _string good("[a(b)c]");
    EXPECT_EQ(good.findMatchingBracket(0), good.c_str() + 6);
    zq::setBracketChars("[(", "]");
    EXPECT_EQ(good.findMatchingBracket(0), nullptr);  // sets of different lengths
    // The sets outlast this test, so the defaults must return or later bracket searches would
    // depend on test order.
    zq::setBracketChars();
    EXPECT_STREQ(zq::openingBrackets(), "[");
    EXPECT_STREQ(zq::closingBrackets(), "]");
}

TEST(TextHelpers, CompareAndSearch)
{
    EXPECT_EQ(zq::strcmpNull(nullptr, nullptr), 0);
    // Null against text gives -1 on whichever side the null stands, so the sign does not order the
    // two; it says no more than that they differ.
    EXPECT_EQ(zq::strcmpNull(nullptr, "a"), -1);
    EXPECT_EQ(zq::strcmpNull("a", nullptr), -1);
    EXPECT_EQ(zq::strcmpNull("a", "b"), -1);
    EXPECT_EQ(zq::strcmpNull("b", "a"), 1);
    EXPECT_EQ(zq::strcmpNull("a", "a"), 0);

    const char* text = "xAyaz";
    EXPECT_EQ(zq::strchrNoCase('a', text, false), text + 1);
    EXPECT_EQ(zq::strchrNoCase('A', text, false), text + 1);
    // The last argument selects the last match instead of the first.
    EXPECT_EQ(zq::strchrNoCase('a', text, true), text + 3);
    EXPECT_EQ(zq::strchrNoCase('Y', text, false), text + 2);
    EXPECT_EQ(zq::strchrNoCase('-', text, false), nullptr);
    EXPECT_EQ(zq::toLowerChar('Q'), 'q');
    EXPECT_EQ(zq::toUpperChar('q'), 'Q');
    EXPECT_EQ(zq::toUpperChar('\xe4'), '\xe4');

    EXPECT_TRUE(zq::equalsNoCase("Chunk_A", "cHUNK_a"));
    // Null equals the empty text here, unlike in the string's own equals().
    EXPECT_TRUE(zq::equalsNoCase(nullptr, ""));
    EXPECT_FALSE(zq::equalsNoCase("abc", "abcd"));
    EXPECT_FALSE(zq::equalsNoCase("abcd", "abc"));
    // These two bytes are the upper and lower case of one letter in Latin-1, but case is folded
    // for ASCII letters only.
    EXPECT_FALSE(zq::equalsNoCase("\xc4", "\xe4"));
}

TEST(TextHelpers, HexAndCharLiterals)
{
    EXPECT_EQ(zq::hexToInt("1F"), 31u);
    // One bad digit voids the whole number, so a result of 0 does not tell "0" from invalid text.
    EXPECT_EQ(zq::hexToInt("1G"), 0u);
    EXPECT_EQ(zq::hexToInt(""), 0u);
    EXPECT_EQ(zq::hexToInt("ffffffff"), 0xffffffffu);
    EXPECT_EQ(zq::hexToInt("123456789"), 0x23456789u);  // past 8 digits: the low 32 bits
    EXPECT_EQ(zq::hexToInt(nullptr), 0u);

    EXPECT_TRUE(zq::isHexNumber("0X1a"));
    EXPECT_FALSE(zq::isHexNumber("0x"));
    EXPECT_FALSE(zq::isHexNumber("0x1g"));
    EXPECT_FALSE(zq::isHexNumber("1x12"));
    EXPECT_FALSE(zq::isHexNumber(nullptr));

    EXPECT_TRUE(zq::isCharLiteral("'A'"));
    // In the C++ source this is quote, backslash, quote: a backslash with nothing after it is not
    // a complete literal.
    EXPECT_FALSE(zq::isCharLiteral("'\\'"));
    EXPECT_TRUE(zq::isCharLiteral("'\\n'"));
    EXPECT_TRUE(zq::isCharLiteral("0x41"));
    EXPECT_FALSE(zq::isCharLiteral("'AB'"));
    EXPECT_FALSE(zq::isCharLiteral("A"));

    EXPECT_EQ(zq::charLiteralValue("'A'"), 65);
    EXPECT_EQ(zq::charLiteralValue("'\\'"), 0);
    // The escape yields the code of the letter after the backslash, 110 for 'n', not the line
    // feed's 10.
    EXPECT_EQ(zq::charLiteralValue("'\\n'"), 110);
    EXPECT_EQ(zq::charLiteralValue("0x41"), 65);
    EXPECT_EQ(zq::charLiteralValue("abcde"), 0);
}

TEST(TextHelpers, DateText)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char dayFirst[16];
    char monthFirst[16];
    zq::getDateText(dayFirst, true);
    zq::getDateText(monthFirst, false);
    char expectDay[32];
    char expectMonth[32];
    // tm_mon counts from 0 and tm_year from 1900, hence the two corrections.
    std::snprintf(expectDay, sizeof expectDay, "%02d.%02d.%4d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    std::snprintf(expectMonth, sizeof expectMonth, "%02d/%02d/%4d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900);
    EXPECT_STREQ(dayFirst, expectDay);  // (fails only across midnight)
    EXPECT_STREQ(monthFirst, expectMonth);

    // A date takes ten characters; in four bytes it is cut to three and still terminated.
    char tiny[4];
    zq::getDateText(tiny, true);
    EXPECT_EQ(std::strlen(tiny), 3u);
}

TEST(ShId, WalksComponents)
{
    zq::_shId id("a/bb/ccc");
    EXPECT_STREQ(id.current(), "a");
    // Stepping beyond either end returns false and leaves the current component where it was.
    EXPECT_FALSE(id.previous());
    EXPECT_STREQ(id.current(), "a");
    EXPECT_TRUE(id.next());
    EXPECT_STREQ(id.current(), "bb");
    EXPECT_TRUE(id.next());
    EXPECT_STREQ(id.current(), "ccc");
    EXPECT_FALSE(id.next());
    EXPECT_STREQ(id.current(), "ccc");
    EXPECT_TRUE(id.previous());
    EXPECT_STREQ(id.current(), "bb");
    EXPECT_TRUE(id.previous());
    EXPECT_STREQ(id.current(), "a");

    id.last();
    EXPECT_STREQ(id.current(), "ccc");
    id.last();  // already the last: back to the first
    EXPECT_STREQ(id.current(), "a");
    id.next();
    id.first();
    EXPECT_STREQ(id.current(), "a");
    // current() shows a single component while walking; restoring brings back the full text with
    // its separators.
    id.restore();
    EXPECT_STREQ(id.current(), "a/bb/ccc");

    zq::_shId single("only");
    EXPECT_STREQ(single.current(), "only");
    EXPECT_FALSE(single.next());
    zq::_shId none(nullptr);
    EXPECT_STREQ(none.current(), "");
}
