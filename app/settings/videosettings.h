#pragma once
// The display modes of a player's game: "video-settings.txt" (full screen) and
// "video-settings_w.txt" (windowed) in the game folder. The game only reads them.
//
// One statement per line, words separated by blanks or tabs, keywords without case:
//   resolution <width> <height>
//   bitdepth <depth>
//   refreshrate <hertz>
//   vsync <flag>
//   skipframes <count>
// A value is the leading decimal number of its word (text gives 0, a missing value 0). Unknown
// keywords and extra words are ignored; a later line overrides an earlier one.

#include <cstdint>

namespace zq {

struct VideoSettings {
    int32_t width = 1024;
    int32_t height = 768;
    int32_t bitDepth = 32;
    int32_t refreshRate = 60;
    int32_t vsync = 1;
    int32_t skipFrames = 0;

    bool operator==(const VideoSettings&) const = default;
};

// The full-screen and the windowed record.
extern VideoSettings g_videoSettings;
extern VideoSettings g_videoSettingsW;

// Parses the file into the record; a file that cannot be opened leaves it unchanged.
void ReadVideoSettings(const char* fileName, VideoSettings& settings);

// Applies one line of a video-settings file.
void ParseVideoSettingsLine(const char* line, VideoSettings& settings);

// The mode the full-screen record falls back to when the display does not offer its size:
// 1024 × 768, 32 bits, 60 Hz, vertical sync on, no skipped frames.
void ResetToFallbackMode(VideoSettings& settings);

}  // namespace zq
