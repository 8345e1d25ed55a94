// The voice language's setter over the buffer the shell binds.
#include "scriptif/gamefunctions/languagevoice.h"

#include <algorithm>
#include <cstring>

namespace zq::game {

namespace {

char* g_code = nullptr;
size_t g_size = 0;
constexpr size_t kCodeLength = 2;

}  // namespace

void bindLanguageVoice(char* code, size_t size)
{
    g_code = code;
    g_size = size;
}

void setLanguageVoice(const char* language)
{
    if (!g_code || g_size == 0 || !language)
        return;
    const size_t length = std::min({std::strlen(language), kCodeLength, g_size - 1});
    std::memcpy(g_code, language, length);
    g_code[length] = '\0';
}

}  // namespace zq::game
