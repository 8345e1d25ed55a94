#pragma once
// GrammarFile: the tokenizer of GUI description files. It loads a text file whole, splices the
// files its "#include" directives name into the text and hands out words (blank- or
// comma-separated tokens and quoted strings), skipping "//" and "/* */" comments. Errors are
// raised as ParseException.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CTextItemDb;

// A parse error: where it happened, the message and the word it concerns.
class ParseException {
public:
    ParseException(int32_t line, int32_t column, std::string message, std::string name);

    // "\n(" line "," column ") : '" name "' : " message
    const std::string& text() const { return m_text; }
    const std::string& message() const { return m_message; }
    const std::string& name() const { return m_name; }
    int32_t line() const { return m_line; }
    int32_t column() const { return m_column; }

private:
    int32_t m_line;
    int32_t m_column;
    std::string m_text;
    std::string m_message;
    std::string m_name;
};

// The range an included file occupies in the expanded text, and the lines it spans there.
struct GrammarInclude {
    int32_t start = 0;
    int32_t end = 0;
    int32_t startLine = 0;
    int32_t endLine = 0;
    std::string fileName;
};

// The text database that "@n" words are read from (row 0, column n); null: no substitution.
extern const CTextItemDb* g_grammarTextDb;

class GrammarFile {
public:
    // The largest text a description may have, includes spliced in.
    static constexpr int32_t kMaxTextSize = 4 * 1024 * 1024;

    GrammarFile();
    GrammarFile(const char* fileName, int32_t depth);
    virtual ~GrammarFile();
    GrammarFile(const GrammarFile&) = delete;
    GrammarFile& operator=(const GrammarFile&) = delete;

    // Reads the file (a path inside the game folder) and expands its includes; depth 1 refuses
    // includes. False leaves the object empty.
    bool load(const char* fileName, int32_t depth);
    // Loads a text given in memory as if it had been read from fileName.
    bool loadText(const std::string& text, const char* fileName, int32_t depth);
    void reset();

    bool isLoaded() const { return m_loaded; }
    bool isAtEnd() const { return m_position >= size(); }

    // Reads the next word into the current word; false (current word empty) at the end.
    bool nextWord();
    // Steps back over the last word read; only one word can be pushed back.
    void unreadWord();

    std::string requestString();
    int32_t requestInt(bool readNext);
    float requestFloat();
    uint32_t requestHexColor(bool readNext);
    // Reads words until one equals word; a brace or the end of the text before it raises.
    void expect(const char* word);

    // The file and the line within it of a line and position of the expanded text.
    void getFileAndLine(int32_t line, int32_t position, std::string& file, int32_t& fileLine) const;

    // Recreates "GUI\parse_error.txt" below the write root with the prefix and the error's text.
    static void writeParseError(const char* prefix, const ParseException& error);
    // Writes the expanded text to "GUI\expanded.txt" below the write root.
    bool dumpExpandedText() const;

    const std::string& currentWord() const { return m_word; }
    // The last word was a quoted string.
    bool wordQuoted() const { return m_wordQuoted; }
    const std::string& text() const { return m_text; }
    const std::string& fileName() const { return m_fileName; }
    const std::vector<GrammarInclude>& includes() const { return m_includes; }
    int32_t size() const { return int32_t(m_text.size()); }
    int32_t line() const { return m_line; }
    int32_t column() const { return m_column; }
    int32_t position() const { return m_position; }
    int32_t wordLine() const { return m_wordLine; }
    int32_t wordColumn() const { return m_wordColumn; }
    int32_t wordPosition() const { return m_wordPosition; }
    int32_t lineCount() const { return m_lineCount; }
    bool includeError() const { return m_includeError; }

protected:
    // Raises at the last word read, with an empty name.
    [[noreturn]] void raiseAtWord(const std::string& message) const;

private:
    int32_t expandIncludes(int32_t depth);
    bool spliceInclude(const std::string& includeName, int32_t start, int32_t end, int32_t startLine);
    void skipBlockComment();
    void rewind();

    bool m_loaded = false;
    int32_t m_line = 1;
    int32_t m_column = 0;
    int32_t m_position = 0;
    std::string m_text;
    bool m_includeError = false;
    int32_t m_markLine = 1;
    int32_t m_markColumn = 0;
    int32_t m_markPosition = 0;
    std::string m_markWord;
    std::string m_fileName;
    int32_t m_wordLine = 1;
    int32_t m_wordColumn = 0;
    int32_t m_wordPosition = 0;
    std::string m_word;
    bool m_wordQuoted = false;
    bool m_markQuoted = false;
    int32_t m_lineCount = 0;
    std::vector<GrammarInclude> m_includes;
};

// The leading decimal integer of a text (an optional sign, then digits), 0 when there is none;
// kept within the 32-bit range.
int32_t leadingInt(const std::string& text);

}  // namespace zq
