#pragma once
// Reading and error positions shared by the parsers of the readable game-data sources.

#include <cstdint>
#include <string>

namespace zq {

// Reads a whole source file into text; false, with "cannot read <path>" in error, when it cannot.
bool readSourceFile(const char* path, std::string& text, std::string& error);

// "<file>(<line>): <message>", the form every source parser reports its errors in.
std::string sourceErrorText(const std::string& fileName, int32_t line, const std::string& message);

}  // namespace zq
