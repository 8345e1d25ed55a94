#pragma once
// The display-mode table: the adapters with their video modes. The shell asks whether a width and
// height are offered by the first adapter.

#include <cstdint>
#include <vector>

namespace zq {

struct VideoMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    int32_t refreshRate = 0;
};

class DisplayModeEnumerator {
public:
    virtual ~DisplayModeEnumerator() = default;

    // True when the first adapter offers width × height at the refresh rate; -1 matches any rate.
    bool isVideoModeValid(int32_t width, int32_t height, int32_t refreshRate) const;

    // Modes per adapter; the device back-end fills them when it enumerates.
    std::vector<std::vector<VideoMode>> adapters;
};

}  // namespace zq
