#pragma once
// ASCII case folding for names the platform layer compares without regard to case (path
// components, registry keys, ini sections). Other bytes compare as they are.

#include <string_view>

namespace zq::platform {

char lowerAscii(char c);

bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace zq::platform
