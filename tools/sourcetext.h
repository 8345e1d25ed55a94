#pragma once
// Reading and error positions shared by the parsers of the readable game-data sources.

#include <cstdint>
#include <string>

namespace zq {

// Reads a whole source file into text; false, with "cannot read <path>" in error, when it cannot.
bool readSourceFile(const char* path, std::string& text, std::string& error);

// "<file>(<line>): <message>", the form every source parser reports its errors in.
std::string sourceErrorText(const std::string& fileName, int32_t line, const std::string& message);

// What every source parser keeps: the file it reads, the line it is at and the first error.
class CSourceParser {
public:
    virtual ~CSourceParser() = default;
    virtual bool parse(const std::string& text, const std::string& fileName) = 0;
    // Reads and parses the file; false, with error() saying why, when it cannot.
    bool parseFile(const char* path);
    const std::string& error() const { return m_error; }

protected:
    // Records the message at the current file and line; answers false.
    bool fail(const std::string& text);

    std::string m_error;
    std::string m_fileName;
    int32_t m_line = 0;
};

}  // namespace zq
