#pragma once
// A printf-style text as a std::string, through the library's formatter (_string::formatV).

#include <string>

namespace zq {

__attribute__((format(printf, 1, 2))) std::string formatText(const char* format, ...);

}  // namespace zq
