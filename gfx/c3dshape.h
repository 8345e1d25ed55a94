#pragma once
// C3DShapePatch: an animated 3D map shape built from control vertices, as a level's object
// definitions store it. Only the stored fields are here; drawing comes with the shape renderer.

#include <array>
#include <cstdint>
#include <vector>

namespace zq {

// One control vertex: the five stored values; the vertex's other fields start at 0.
struct C3DShapeCV {
    float a = 0;
    float b = 0;
    uint32_t c = 0;
    float d = 0;
    float e = 0;
};

class C3DShapePatch {
public:
    static constexpr int32_t kWords = 9;
    static constexpr int32_t kValues = 15;
    // Flag bit 3: the shape was read from a level.
    static constexpr uint32_t kFlagFromLevel = 0x8;

    virtual ~C3DShapePatch() = default;

    int16_t x = 0;  // map pixels
    int16_t y = 0;
    // Shape words 1 .. 9 and values 1 .. 15 (index 0 is word or value 1), with a new shape's defaults.
    std::array<int16_t, kWords> words{2048, 0, 1, 0, 0, 0, 1, 1, 0};
    std::array<float, kValues> values{256.0f, 256.0f, 10.0f, 10.0f, 1000.0f, 0.0f, 0.0f, 0.0f,
                                      1000.0f, -100.0f, 1.0f, -1.0f, 0.1f, 4.0f, 4.0f};
    uint32_t flags = 0;
    std::vector<C3DShapeCV> cvs;

    bool operator==(const C3DShapePatch& other) const = default;
};

}  // namespace zq
