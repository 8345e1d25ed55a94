// The GUI description tokenizer: loading, include splicing, words and typed requests.
#include "gui/description/grammarfile.h"

#include <cstdio>
#include <cstdlib>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/textitemdb.h"

namespace zq {

// Reads a GUI description into memory, replaces its #include directives by the included text and
// hands the result out word by word. load() reads the file and passes it to loadText(), which
// expands the includes in a first pass and then rewinds, so callers start at the first word of the
// full text. The request methods and expect() are built on nextWord() and share its position, line
// and column; errors in the text are raised as ParseException. The include records made during
// expansion let getFileAndLine() turn a place in the expanded text back into a file and line. When
// this database pointer is set, words beginning with '@' are looked up in it.
const CTextItemDb* g_grammarTextDb = nullptr;

namespace {

constexpr const char* kParseErrorFile = "GUI\\parse_error.txt";
constexpr const char* kExpandedFile = "GUI\\expanded.txt";
// Also raised when the text ends inside a quoted string.
constexpr const char* kNewLineInString = "new line found when parsing string";

bool isSeparator(char c)
{
    // Commas count as blanks, so "10,20" gives two words. The line break is left out because
    // nextWord() has to count it.
    return c == ' ' || c == '\t' || c == ',';
}

int32_t hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a file of the game folder in text mode; false when it cannot be read, is empty or is
// larger than a description may be.
bool readGameText(const char* fileName, std::string& out)
{
    std::string path;
    if (!platform::resolveInRoot(platform::currentDirectory(), fileName, path))
        return false;
    // Text mode makes Windows turn CR LF into a single line feed, the only line end the tokenizer
    // knows.
    FILE* file = platform::openFile(path, "rt");
    if (!file)
        return false;
    out.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Checked before appending, so the text never grows past the limit; clearing it makes the
        // function return false.
        if (out.size() + got > size_t(GrammarFile::kMaxTextSize)) {
            dbgLog("GrammarFile: %s is larger than %d bytes\n", fileName, int(GrammarFile::kMaxTextSize));
            out.clear();
            break;
        }
        out.append(buffer, got);
    }
    std::fclose(file);
    return !out.empty();
}

}  // namespace

ParseException::ParseException(int32_t line, int32_t column, std::string message, std::string name)
    : m_line(line), m_column(column), m_message(std::move(message)), m_name(std::move(name))
{
    m_text = "\n(" + std::to_string(line) + "," + std::to_string(column) + ") : '" + m_name + "' : " + m_message;
}

int32_t leadingInt(const std::string& text)
{
    // Reads optional blanks, a sign and digits, and stops at the first other character: "12px"
    // gives 12, "abc" gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2147483648 after each digit keeps the 64-bit value from overflowing however
        // long the number is. That value is still needed for the smallest negative result; without
        // a minus sign it is lowered to INT32_MAX below.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return int32_t(value);
}

GrammarFile::GrammarFile() = default;

GrammarFile::GrammarFile(const char* fileName, int32_t depth)
{
    load(fileName, depth);
}

GrammarFile::~GrammarFile() = default;

void GrammarFile::reset()
{
    // m_includeError is not touched here: loadText() resets after a failed expansion, and
    // spliceInclude() still has to read the flag afterwards.
    m_text.clear();
    m_includes.clear();
    m_line = 1;
    m_column = 0;
    m_wordPosition = 0;
    m_position = 0;
    m_loaded = false;
    m_fileName.clear();
    m_word.clear();
    m_lineCount = 0;
}

bool GrammarFile::load(const char* fileName, int32_t depth)
{
    reset();
    if (!fileName)
        return false;
    std::string text;
    if (!readGameText(fileName, text))
        return false;
    return loadText(text, fileName, depth);
}

bool GrammarFile::loadText(const std::string& text, const char* fileName, int32_t depth)
{
    reset();
    if (!fileName || text.empty() || text.size() > size_t(kMaxTextSize))
        return false;
    m_text = text;
    m_loaded = true;
    m_fileName = fileName;
    // Lines are counted from 1, so a count of 0 can only mean that the expansion failed.
    m_lineCount = expandIncludes(depth);
    if (m_lineCount > 0)
        return true;
    reset();
    return false;
}

void GrammarFile::rewind()
{
    m_line = 1;
    m_column = 0;
    m_wordPosition = 0;
    m_position = 0;
    m_word.clear();
}

int32_t GrammarFile::expandIncludes(int32_t depth)
{
    try {
        while (nextWord()) {
            if (m_word != "#include")
                continue;
            const int32_t start = m_wordPosition;
            const int32_t startLine = m_wordLine;
            // Included files are loaded with depth 1, so includes go one level deep. The flag
            // tells the including file that this error has already been reported.
            if (depth >= 1) {
                m_includeError = true;
                const ParseException error(m_wordLine, m_wordColumn, "Nested #include files are not allowed\n",
                                           "#include");
                writeParseError(m_fileName.c_str(), error);
                dbgLog("%s\n", error.text().c_str());
                return 0;
            }
            const std::string includeName = requestString();
            if (!spliceInclude(includeName, start, m_position, startLine))
                return 0;
            // Reading goes back to where the directive stood, so the inserted text is scanned too
            // and its lines are counted.
            m_column = 0;
            m_position = start;
            m_line = startLine;
        }
    } catch (const ParseException& error) {
        // An error raised with text left to read, such as a line break inside a string, fails the
        // load. One raised at the very end, such as a comment that is never closed, is not
        // reported here; the words before it stay readable.
        if (m_position < size()) {
            writeParseError(m_fileName.c_str(), error);
            dbgLog("%s\n", error.text().c_str());
            return 0;
        }
    }
    // Taken before rewind(), which sets the line back to 1.
    const int32_t lines = m_line;
    rewind();
    return lines;
}

bool GrammarFile::spliceInclude(const std::string& includeName, int32_t start, int32_t end, int32_t startLine)
{
    GrammarFile included(includeName.c_str(), 1);
    if (!included.isLoaded()) {
        // The nested include has already written its report; a second one would replace it.
        if (included.includeError())
            return false;
        const ParseException error(m_wordLine, m_wordColumn, "Could not open included file ", includeName);
        writeParseError(m_fileName.c_str(), error);
        dbgLog("%s\n", error.text().c_str());
        return false;
    }
    const size_t newSize = m_text.size() - size_t(end - start) + included.m_text.size();
    if (newSize > size_t(kMaxTextSize)) {
        const ParseException error(m_wordLine, m_wordColumn, "description too large after #include", includeName);
        writeParseError(m_fileName.c_str(), error);
        dbgLog("%s\n", error.text().c_str());
        return false;
    }
    m_text.replace(size_t(start), size_t(end - start), included.m_text);
    // Offsets refer to the expanded text. Splicing moves forward only and included text brings no
    // further includes, so later insertions do not shift the ranges recorded earlier.
    m_includes.push_back(GrammarInclude{start, start + included.size(), startLine,
                                        startLine + included.m_lineCount, includeName});
    return true;
}

void GrammarFile::skipBlockComment()
{
    // The start is remembered because an unclosed comment is reported where it begins, not at the
    // end of the text.
    const int32_t startLine = m_line;
    const int32_t startColumn = m_column;
    m_position += 2;
    m_column += 2;
    while (m_position < size()) {
        const char c = m_text[size_t(m_position)];
        if (c == '*' && m_position + 1 < size() && m_text[size_t(m_position) + 1] == '/') {
            m_position += 2;
            m_column += 2;
            return;
        }
        if (c == '\n') {
            ++m_line;
            m_column = 0;
        } else {
            ++m_column;
        }
        ++m_position;
    }
    throw ParseException(startLine, startColumn,
                         "end of file reached when looking for end of comment section beginning at ", "");
}

bool GrammarFile::nextWord()
{
    // Saves the state before the word so that unreadWord() can go back to it; there is room for
    // one step only.
    m_markLine = m_line;
    m_markColumn = m_column;
    m_markPosition = m_position;
    m_markWord = m_word;
    m_markQuoted = m_wordQuoted;
    m_word.clear();
    m_wordQuoted = false;

    bool quoted = false;
    while (m_position < size()) {
        const char c = m_text[size_t(m_position)];
        const char next = m_position + 1 < size() ? m_text[size_t(m_position) + 1] : '\0';
        if (c == '\n') {
            ++m_line;
            m_column = 0;
            ++m_position;
        } else if (isSeparator(c)) {
            ++m_column;
            ++m_position;
        } else if (c == '/' && next == '*') {
            skipBlockComment();
        } else if (c == '/' && next == '/') {
            // Stops in front of the line break, which the next round of the loop counts.
            while (m_position < size() && m_text[size_t(m_position)] != '\n')
                ++m_position;
        } else {
            if (c == '"') {
                quoted = true;
                ++m_column;
                ++m_position;
            }
            break;
        }
    }
    // Leaves m_wordLine and m_wordColumn at the previous word, so an error about the end of the
    // text points to the last word read.
    if (m_position >= size() && !quoted)
        return false;
    m_wordQuoted = quoted;

    // Kept apart from the reading position, which may already be on the next line when the word is
    // complete. For a quoted word this is the place after the opening quote.
    m_wordLine = m_line;
    m_wordColumn = m_column;
    m_wordPosition = m_position;
    while (true) {
        if (m_position >= size()) {
            if (quoted)
                throw ParseException(m_line, m_column, kNewLineInString, "");
            return true;
        }
        const char c = m_text[size_t(m_position)];
        // Thrown before the position advances, so text is left over and expandIncludes() treats it
        // as a real error.
        if (c == '\n' && quoted)
            throw ParseException(m_line, m_column, kNewLineInString, "");
        ++m_position;
        if (c == '\n') {
            ++m_line;
            m_column = 0;
            return true;
        }
        ++m_column;
        // The ending character is consumed but not stored. Braces are ordinary characters: "{a" is
        // one word, so a brace must stand between separators or line breaks for expect() to
        // recognise it.
        if (c == '"' || (!quoted && isSeparator(c)))
            return true;
        m_word.push_back(c);
    }
}

void GrammarFile::unreadWord()
{
    // Calling this twice goes back no further than once.
    m_line = m_markLine;
    m_column = m_markColumn;
    m_position = m_markPosition;
    m_word = m_markWord;
    m_wordQuoted = m_markQuoted;
}

void GrammarFile::raiseAtWord(const std::string& message) const
{
    throw ParseException(m_wordLine, m_wordColumn, message, "");
}

std::string GrammarFile::requestString()
{
    if (!nextWord())
        raiseAtWord("End of file reached while trying to request string");
    if (g_grammarTextDb && !m_word.empty() && m_word[0] == '@') {
        // "@12" asks for column 12. A number outside the 16-bit range gives an empty string
        // instead of being cut to another column.
        const int32_t column = leadingInt(m_word.substr(1));
        if (column < 0 || column > INT16_MAX)
            return std::string();
        return g_grammarTextDb->getStringOrEmpty(0, int16_t(column), 0);
    }
    return m_word;
}

int32_t GrammarFile::requestInt(bool readNext)
{
    // With readNext false the current word is converted again, so a caller can look at a word
    // first and then take it as a number.
    if (readNext && !nextWord())
        raiseAtWord("End of file reached while trying to request integer");
    return leadingInt(m_word);
}

float GrammarFile::requestFloat()
{
    if (!nextWord())
        raiseAtWord("End of file reached while trying to request float");
    // Text that does not start with a number gives 0 and raises no error.
    return std::strtof(m_word.c_str(), nullptr);
}

uint32_t GrammarFile::requestHexColor(bool readNext)
{
    if (readNext && !nextWord())
        raiseAtWord("End of file reached while trying to request hexcolor");
    // Accepts '#' with 6 or 8 digits; the length is tested first, so the first character exists
    // when it is read.
    if ((m_word.size() != 7 && m_word.size() != 9) || m_word[0] != '#')
        raiseAtWord("wrong syntax for hexcolor value");
    uint32_t value = 0;
    for (size_t i = 1; i < m_word.size(); ++i) {
        const int32_t digit = hexDigit(m_word[i]);
        if (digit < 0)
            raiseAtWord("wrong syntax for hexcolor value");
        value = (value << 4) | uint32_t(digit);
    }
    // Six digits get full alpha: #112233 becomes 0xFF112233. With eight, the last two are the
    // alpha and move to the top: #11223344 becomes 0x44112233.
    if (m_word.size() == 7)
        return 0xFF000000u | value;
    return (value >> 8) | (value << 24);
}

void GrammarFile::expect(const char* word)
{
    if (!word)
        return;
    const std::string wanted = word;
    // Other words are skipped until the wanted one appears, but a brace that was not asked for
    // raises an error, so the search does not leave the current section.
    while (true) {
        if (!nextWord())
            raiseAtWord("End of file reached while looking for symbol '" + wanted + "'");
        if (m_word == wanted)
            return;
        if (m_word == "{" && wanted != "{")
            raiseAtWord("New section reached while looking for symbol '" + wanted + "'");
        if (m_word == "}" && wanted != "}")
            raiseAtWord("End of section reached while looking for symbol '" + wanted + "'");
    }
}

void GrammarFile::getFileAndLine(int32_t line, int32_t position, std::string& file, int32_t& fileLine) const
{
    int32_t extraLines = 0;
    for (const GrammarInclude& include : m_includes) {
        if (position >= include.start && position < include.end) {
            file = include.fileName;
            fileLine = line - include.startLine + 1;
            return;
        }
        if (position >= include.end)
            extraLines += include.endLine - include.startLine - 1;
    }
    file = m_fileName;
    fileLine = line - extraLines;
}

void GrammarFile::writeParseError(const char* prefix, const ParseException& error)
{
    const std::string path = platform::writePath(kParseErrorFile);
    if (path.empty())
        return;
    // Removing the old report first means that a failed open does not leave an outdated error
    // behind.
    platform::deleteFile(path);
    FILE* file = platform::openFile(path, "wt");
    if (!file)
        return;
    if (prefix)
        std::fputs(prefix, file);
    std::fputs(error.text().c_str(), file);
    std::fclose(file);
}

bool GrammarFile::dumpExpandedText() const
{
    const std::string path = platform::writePath(kExpandedFile);
    if (path.empty())
        return false;
    // Binary mode writes the text exactly as it is held in memory, without converting line ends.
    FILE* file = platform::openFile(path, "wb");
    if (!file)
        return false;
    std::fwrite(m_text.data(), 1, m_text.size(), file);
    std::fclose(file);
    return true;
}

}  // namespace zq
