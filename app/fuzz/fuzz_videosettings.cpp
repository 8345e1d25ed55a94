// Fuzz target of the display-mode files "video-settings.txt" and "video-settings_w.txt" that a
// player edits by hand: the file is read over the defaults and over the fallback mode, and each of
// its lines is applied on its own as well.

#include "app/settings/videosettings.h"
#include "tools/fuzz/fuzzinput.h"

#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    const std::string path = fuzz::inputFile(data, size, ".txt");
    if (path.empty())
        return 0;
    VideoSettings settings;
    ReadVideoSettings(path.c_str(), settings);
    VideoSettings fallback;
    ResetToFallbackMode(fallback);
    ReadVideoSettings(path.c_str(), fallback);
    // Lines as they come, without the reader's line buffer.
    const std::string text(reinterpret_cast<const char*>(data), size);
    VideoSettings lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ParseVideoSettingsLine(text.substr(start, end - start).c_str(), lines);
        start = end + 1;
    }
    return 0;
}
