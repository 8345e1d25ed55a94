#pragma once
// Free text helpers kept beside _string: case-aware comparison and search, hexadecimal and
// character-literal parsing, the bracket sets used to split dotted paths, the date text.
// Case folding is ASCII only.

#include <cstddef>
#include <cstdint>

namespace zq {

// Both null: 0; exactly one null: -1; otherwise a byte comparison giving -1, 0 or 1.
int strcmpNull(const char* a, const char* b);

// Position of c in text (null when absent). For an ASCII letter without caseSensitive the earlier
// hit of its lower- and upper-case forms.
const char* strchrNoCase(char c, const char* text, bool caseSensitive);
char* strchrNoCase(char c, char* text, bool caseSensitive);

char toLowerChar(char c);
char toUpperChar(char c);

// Equal texts but for ASCII case; null reads as the empty text.
bool equalsNoCase(const char* a, const char* b);

// Hexadecimal digits without prefix; any other character (or an empty text) gives 0. A text of
// more than 8 digits keeps the low 32 bits, i.e. the value of its last 8 digits.
uint32_t hexToInt(const char* text);

// "0x" or "0X" followed by at least one hexadecimal digit and nothing else.
bool isHexNumber(const char* text);

// 'c', '\c' or a two-digit hexadecimal number such as 0x41.
bool isCharLiteral(const char* text);
int charLiteralValue(const char* text);

// Today's local date: "dd.mm.yyyy" when dayFirst, else "mm/dd/yyyy". The text is cut to the
// buffer's size.
void getDateText(char* buffer, size_t size, bool dayFirst);
template <size_t N>
void getDateText(char (&buffer)[N], bool dayFirst)
{
    getDateText(buffer, N, dayFirst);
}

// The bracket sets: the opening bracket at index k pairs with the closing bracket at index k.
// setBracketChars() sets the defaults "[" and "]". The two-argument form takes texts that stay
// alive for the rest of the run (literals).
void setBracketChars();
void setBracketChars(const char* opening, const char* closing);
const char* openingBrackets();
const char* closingBrackets();

// The closing bracket that matches the opening bracket at *open, scanning up to the text's zero;
// null when *open is no opening bracket, when a closing bracket of another pair comes first, when
// the nesting is deeper than 256 or when the text ends first.
const char* findMatchingBracketFrom(const char* open);

}  // namespace zq
