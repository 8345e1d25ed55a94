// Reading the display-mode files "video-settings.txt" and "video-settings_w.txt".
#include "app/settings/videosettings.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "zqgen_lib/io/file.h"


namespace zq {

// Holds the two sets of display settings and the parser that fills them. ReadVideoSettings feeds a
// file line by line to ParseVideoSettingsLine, which splits it into words, matches the first as a
// keyword and stores the numbers that follow. Lines with an unknown keyword change nothing, and a
// later line overrides an earlier one.
VideoSettings g_videoSettings;
VideoSettings g_videoSettingsW;

namespace {

// Longest line read at once; the rest of a longer line is read as the next line.
constexpr int kLineBufferSize = 1024;

bool isSeparator(char c)
{
    return c == '\n' || c == '\r' || c == '\t' || c == ' ';
}

// The words are views into the caller's line, valid only until that buffer is overwritten by the
// next read.
std::vector<std::string_view> splitWords(const char* line)
{
    std::vector<std::string_view> words;
    const char* p = line;
    while (*p) {
        while (*p && isSeparator(*p))
            ++p;
        const char* start = p;
        while (*p && !isSeparator(*p))
            ++p;
        if (p > start)
            words.emplace_back(start, static_cast<size_t>(p - start));
    }
    return words;
}

// The leading decimal number of a word with an optional sign; 0 without digits. Saturates at the
// 32-bit limits.
int32_t leadingNumber(std::string_view word)
{
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + (word[i] - '0');
        // Checked after every digit, so the 64-bit value cannot overflow however long the number
        // is. "-2147483648" also ends here and still gives the exact result.
        if (value > INT32_MAX)
            return negative ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool keywordIs(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        // Only the word from the file is lowered, so the keywords passed in must be written in
        // lower case.
        if (lowerAscii(word[i]) != keyword[i])
            return false;
    }
    return true;
}

}  // namespace

void ParseVideoSettingsLine(const char* line, VideoSettings& settings)
{
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty())
        return;
    // A missing number reads as 0: "resolution 800" sets the width to 800 and the height to 0, a
    // size without area that ReadSettings later replaces with the fallback.
    const auto value = [&words](size_t n) { return n < words.size() ? leadingNumber(words[n]) : 0; };
    const std::string_view keyword = words[0];
    if (keywordIs(keyword, "resolution")) {
        settings.width = value(1);
        settings.height = value(2);
    } else if (keywordIs(keyword, "bitdepth")) {
        settings.bitDepth = value(1);
    } else if (keywordIs(keyword, "refreshrate")) {
        settings.refreshRate = value(1);
    } else if (keywordIs(keyword, "vsync")) {
        settings.vsync = value(1);
    } else if (keywordIs(keyword, "skipframes")) {
        settings.skipFrames = value(1);
    }
}

void ReadVideoSettings(const char* fileName, VideoSettings& settings)
{
    if (!fileName)
        return;
    _file file;
    // A file that does not open leaves the settings as the caller had them.
    if (!file.open("rt", fileName))
        return;
    char line[kLineBufferSize];
    while (file.readLine(kLineBufferSize, line) > 0)
        ParseVideoSettingsLine(line, settings);
    file.close();
}

void ResetToFallbackMode(VideoSettings& settings)
{
    // The whole structure is replaced, so a bit depth, refresh rate or vsync read from the file is
    // dropped along with the size.
    settings = VideoSettings{};
}

}  // namespace zq
