#include "zqscript_lib/scriptsourcefile.h"

#include <fstream>
#include <iterator>

namespace zq {

bool scriptReadSourceFile(const std::string& gamePath, std::string& text)
{
    std::string path = gamePath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.clear();
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text += raw[i];
    }
    return true;
}

void scriptUnscramble(char*, size_t) {}

}  // namespace zq
