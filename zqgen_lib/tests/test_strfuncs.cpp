/*
 * Checks the C string helpers, most of which edit a character array in place. The array's size
 * bounds the result, and an edit that would not fit is refused with the text unchanged; only
 * getToken cuts its piece instead. The remaining tests cover counting, number conversion into
 * rotating per-thread buffers, and access to a string by index.
 */
#include "zqgen_lib/text/strfuncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using zq::CStrFuncs;

TEST(StrFuncs, GetToken)
{
    struct Case {
        const char* text;
        int n;
        bool merge;
        const char* expected;  // null: no such piece
    };
    // Without merging, two separators in a row enclose an empty piece, but an empty piece at the
    // very end does not exist. With merging, empty pieces are skipped and not numbered, so "b"
    // becomes piece 1.
    const Case cases[] = {
        {"a;;b", 0, false, "a"},
        {"a;;b", 1, false, ""},
        {"a;;b", 2, false, "b"},
        {"a;;b", 3, false, nullptr},
        {"a;;b", 1, true, "b"},
        {"a;;b", 2, true, nullptr},
        {"a;", 0, false, "a"},
        {"a;", 1, false, nullptr},  // trailing empty piece
        {";a", 0, false, ""},
        {";a", 1, false, "a"},
        {";;a;", 0, true, "a"},
        {";;a;", 1, true, nullptr},
        {"", 0, false, nullptr},
        {"abc", 0, true, "abc"},
        {"abc", -1, false, nullptr},
    };
    for (const Case& c : cases) {
        // The old content shows that a failed call empties the buffer as well as returning null.
        char buffer[16] = "garbage";
        const char* result = CStrFuncs::getToken(buffer, c.text, int16_t(c.n), ';', c.merge);
        if (!c.expected) {
            EXPECT_EQ(result, nullptr) << c.text << " " << c.n << " " << c.merge;
            EXPECT_STREQ(buffer, "");
        } else {
            EXPECT_EQ(result, buffer) << c.text << " " << c.n << " " << c.merge;
            EXPECT_STREQ(buffer, c.expected) << c.text << " " << c.n << " " << c.merge;
        }
    }

    char small[4];
    EXPECT_EQ(CStrFuncs::getToken(small, "abcdefg;x", 0, ';', false), small);
    EXPECT_STREQ(small, "abc");  // cut to the buffer
}

TEST(StrFuncs, CountTokens)
{
    // Empty pieces are not counted, which matches getToken with merging.
    EXPECT_EQ(CStrFuncs::countTokens(";a;;b;", ';'), 2);
    EXPECT_EQ(CStrFuncs::countTokens("", ';'), 0);
    EXPECT_EQ(CStrFuncs::countTokens(";;;", ';'), 0);
    EXPECT_EQ(CStrFuncs::countTokens("abc", ';'), 1);
    EXPECT_EQ(CStrFuncs::countTokens(nullptr, ';'), 0);
}

TEST(StrFuncs, DeleteAt)
{
    struct Case {
        int count, pos;
        const char* expected;
    };
    // The count comes before the position. A range that starts before the text loses only the part
    // inside it: 2 from -1 covers -1 and 0, so just "a" goes, while 2 from -3 touches nothing.
    const Case cases[] = {
        {5, 2, "ab"}, {2, -1, "bcd"}, {1, 1, "acd"}, {0, 1, "abcd"}, {1, 5, "abcd"}, {2, -3, "abcd"},
    };
    for (const Case& c : cases) {
        char text[8] = "abcd";
        CStrFuncs::deleteAt(int16_t(c.count), int16_t(c.pos), text);
        EXPECT_STREQ(text, c.expected) << c.count << " " << c.pos;
    }
}

TEST(StrFuncs, InsertAppendPrependRefuseWhatDoesNotFit)
{
    char text[8] = "ad";
    EXPECT_TRUE(CStrFuncs::insertAt(1, text, "bc"));
    EXPECT_STREQ(text, "abcd");
    // The text has 4 characters: 4 is the last valid position and appends, 5 would leave a gap.
    EXPECT_FALSE(CStrFuncs::insertAt(5, text, "x"));
    EXPECT_FALSE(CStrFuncs::insertAt(-1, text, "x"));
    EXPECT_TRUE(CStrFuncs::insertAt(4, text, "e"));
    EXPECT_TRUE(CStrFuncs::appendChar(text, 'f'));
    EXPECT_STREQ(text, "abcdef");
    EXPECT_TRUE(CStrFuncs::prependZero(text));
    EXPECT_STREQ(text, "0abcdef");
    // Full: 7 characters and the zero.
    EXPECT_FALSE(CStrFuncs::appendChar(text, 'g'));
    EXPECT_FALSE(CStrFuncs::prependZero(text));
    EXPECT_FALSE(CStrFuncs::insertAt(3, text, "x"));
    EXPECT_STREQ(text, "0abcdef");

    // With no zero inside the array there is no end to append at; the search has to stop at the
    // array's size.
    char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_FALSE(CStrFuncs::appendChar(unterminated, 'd'));
}

TEST(StrFuncs, ReplaceAll)
{
    char text[8] = "aaa";
    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never finish.
    EXPECT_TRUE(CStrFuncs::replaceAll(text, "a", "aa"));
    EXPECT_STREQ(text, "aaaaaa");
    EXPECT_FALSE(CStrFuncs::replaceAll(text, "a", "aa"));  // 12 letters would not fit
    EXPECT_STREQ(text, "aaaaaa");
    EXPECT_TRUE(CStrFuncs::replaceAll(text, "aa", "b"));
    EXPECT_STREQ(text, "bbb");
    // A null replacement deletes the matches.
    EXPECT_TRUE(CStrFuncs::replaceAll(text, "b", nullptr));
    EXPECT_STREQ(text, "");

    char exact[8] = "x-x-x";  // grows to 7 characters: fits exactly
    EXPECT_TRUE(CStrFuncs::replaceAll(exact, "-", "--"));
    EXPECT_STREQ(exact, "x--x--x");
}

TEST(StrFuncs, TrimAndCharacterSets)
{
    char text[16] = "\t x \n";
    CStrFuncs::trim(text);
    EXPECT_STREQ(text, "x");
    char blanks[8] = " \t\r\n";
    CStrFuncs::trim(blanks);
    EXPECT_STREQ(blanks, "");
    CStrFuncs::trim(nullptr);

    char rc[16] = "a,b;c";
    CStrFuncs::removeChars(rc, ",;");
    EXPECT_STREQ(rc, "abc");

    char keep[16] = "a1b2c3";
    // With true, characters outside the set are replaced; with false, those in the set are. Either
    // way the length stays the same.
    CStrFuncs::filterChars("0123456789", keep, '_', true);
    EXPECT_STREQ(keep, "_1_2_3");
    char drop[16] = "a1b2c3";
    CStrFuncs::filterChars("0123456789", drop, '_', false);
    EXPECT_STREQ(drop, "a_b_c_");
    char blank[16] = "a,b,c";
    CStrFuncs::blankChars(",", blank);
    EXPECT_STREQ(blank, "a b c");

    // The escaped quote does not end the quoted part, so the semicolon after it is replaced too.
    // The one in c;d stands outside quotes and stays.
    char quoted[32] = "\"a;b\" c;d \"e\\\";f\"";
    CStrFuncs::replaceInQuotes(quoted, ";", '#');
    EXPECT_STREQ(quoted, "\"a#b\" c;d \"e\\\"#f\"");
}

TEST(StrFuncs, ExpandTabs)
{
    char text[16] = "a\tb";
    EXPECT_TRUE(CStrFuncs::expandTabs(text, 4));
    EXPECT_STREQ(text, "a   b");
    // A tab fills up to the next multiple of 4: the first takes 4 blanks, and the second starts at
    // column 6 and takes 2.
    char two[16] = "\tab\tc";
    EXPECT_TRUE(CStrFuncs::expandTabs(two, 4));
    EXPECT_STREQ(two, "    ab  c");
    char tight[6] = "ab\tc";  // would need "ab  c" = 5 + zero: fits
    EXPECT_TRUE(CStrFuncs::expandTabs(tight, 4));
    EXPECT_STREQ(tight, "ab  c");
    char full[6] = "\tabc";  // would need 7 characters
    EXPECT_FALSE(CStrFuncs::expandTabs(full, 4));
    EXPECT_STREQ(full, "\tabc");
    // A tab width of 0 has no next stop and is refused.
    EXPECT_FALSE(CStrFuncs::expandTabs(text, 0));
}

TEST(StrFuncs, CountLines)
{
    const char* text = "a\nb\n\nc";
    // Line breaks are counted, not lines, so four lines give 3.
    EXPECT_EQ(CStrFuncs::countLines(text), 3);
    EXPECT_EQ(CStrFuncs::countLines(""), 0);
    // Both ends belong to the range, since each of them is a line break here; a reversed range
    // gives 0.
    EXPECT_EQ(CStrFuncs::countLinesBetween(text + 1, text + 3), 2);
    EXPECT_EQ(CStrFuncs::countLinesBetween(text + 2, text + 2), 0);
    EXPECT_EQ(CStrFuncs::countLinesBetween(text + 3, text + 1), 0);
}

TEST(StrFuncs, ItoaRotatesTwentyBuffers)
{
    EXPECT_STREQ(CStrFuncs::itoa(0, 10), "0");
    EXPECT_STREQ(CStrFuncs::itoa(-123, 10), "-123");
    // INT32_MIN has no positive counterpart in 32 bits, so simply negating it would overflow.
    EXPECT_STREQ(CStrFuncs::itoa(INT32_MIN, 10), "-2147483648");
    EXPECT_STREQ(CStrFuncs::itoa(255, 16), "ff");
    // Only base 10 writes a sign here; bases 16 and 2 show the 32-bit pattern. Base 1 is invalid
    // and gives an empty text.
    EXPECT_STREQ(CStrFuncs::itoa(-1, 16), "ffffffff");
    EXPECT_STREQ(CStrFuncs::itoa(-1, 2), std::string(32, '1').c_str());
    EXPECT_STREQ(CStrFuncs::itoa(35, 36), "z");
    EXPECT_STREQ(CStrFuncs::itoa(5, 1), "");

    // A returned pointer keeps its text only until its buffer comes round again, so at most
    // kItoaBuffers results can be held at once.
    const char* results[CStrFuncs::kItoaBuffers];
    for (int i = 0; i < CStrFuncs::kItoaBuffers; ++i)
        results[i] = CStrFuncs::itoa(i, 10);
    for (int i = 0; i < CStrFuncs::kItoaBuffers; ++i)
        EXPECT_EQ(std::to_string(i), results[i]);
    EXPECT_EQ(CStrFuncs::itoa(99, 10), results[0]);  // the 21st reuses the first buffer

    // Another thread has its own buffers.
    bool sharedBuffer = true;
    // results[1] is the buffer this thread would use next, so a rotation shared between threads
    // would be caught here.
    std::thread([&] { sharedBuffer = CStrFuncs::itoa(7, 10) == results[1]; }).join();
    EXPECT_FALSE(sharedBuffer);
    EXPECT_STREQ(results[1], "1");
}

TEST(StrFuncs, TextAt)
{
    zq::_string s("abc");
    EXPECT_EQ(CStrFuncs::textAt(s, 1), s.c_str() + 1);
    // An index equal to the length points at the terminating zero. A default string gives null
    // even at 0.
    EXPECT_EQ(CStrFuncs::textAt(s, 3), s.c_str() + 3);
    EXPECT_EQ(CStrFuncs::textAt(s, 4), nullptr);
    EXPECT_EQ(CStrFuncs::textAt(s, -1), nullptr);
    EXPECT_EQ(CStrFuncs::textAt(zq::_string(), 0), nullptr);
}
