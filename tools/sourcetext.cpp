// Reading and error positions shared by the parsers of the readable game-data sources.
#include "tools/sourcetext.h"

#include <fstream>
#include <sstream>

namespace zq {

// Loads a source in one piece and gives parse errors one form. parseFile hands the text to the
// derived class's parse, with the path as its file name; fail's false is meant to be returned
// straight out of parse.
bool readSourceFile(const char* path, std::string& text, std::string& error)
{
    // Binary mode hands line ends to the parser untranslated.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot read ") + path;
        return false;
    }
    std::stringstream contents;
    contents << in.rdbuf();
    text = contents.str();
    return true;
}

std::string sourceErrorText(const std::string& fileName, int32_t line, const std::string& message)
{
    return fileName + "(" + std::to_string(line) + "): " + message;
}

bool CSourceParser::parseFile(const char* path)
{
    std::string text;
    if (!readSourceFile(path, text, m_error))
        return false;
    return parse(text, path);
}

bool CSourceParser::fail(const std::string& text)
{
    // Takes m_fileName and m_line as they stand, so a parser sets both before it fails.
    m_error = sourceErrorText(m_fileName, m_line, text);
    return false;
}

}  // namespace zq
