#pragma once

#include <string>
#include <vector>

namespace zq {

// Whether every part occurs in the text, each after the end of the one before it.
inline bool partsInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos)
            return false;
        at += part.size();
    }
    return true;
}

} // namespace zq
