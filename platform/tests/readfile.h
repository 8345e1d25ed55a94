#pragma once
// The whole content of a file as bytes, for tests that check what was written ("" when it cannot
// be read). Shared by the test folders of every library:
//   #include "platform/tests/readfile.h"

#include <fstream>
#include <sstream>
#include <string>

namespace zq::platform::test {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace zq::platform::test
