#pragma once
// C3dAnimation: a key file of texture-coordinate keys in groups, read beside the map shapes, and
// the whole-degree rotation of a short point about a centre.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct C3dAnimationKey {
    int16_t a = 0, b = 0, c = 0;
    float u = 0, v = 0;  // stored in the file as 1 - u and 1 - v
    int16_t d = 0;
};

struct C3dAnimationGroup {
    int32_t first = 0;
    int32_t count = 0;
};

class C3dAnimation {
public:
    virtual ~C3dAnimation() = default;

    // Reads the file (int16 group count, int16 key count, then per group an int16 key count and
    // its keys of 16 bytes). False, and nothing kept, when it cannot be opened or its counts run
    // past its end.
    bool load(const std::string& path);
    // Keeps an angle (modulo 360) and a value.
    void setAngle(int32_t angle, int32_t value);

    float scale = 1.0f;
    int32_t angle = 0;
    int32_t value = 0;
    std::vector<C3dAnimationKey> keys;
    std::vector<C3dAnimationGroup> groups;
};

struct ShortPoint3D {
    int16_t x = 0, y = 0, z = 0;
    bool operator==(const ShortPoint3D&) const = default;
};

// Rotates (x, y) about the centre (the origin when none) by whole degrees, truncating and holding
// the result to the range of a short; z is kept.
ShortPoint3D rotatePointShort(const ShortPoint3D* centre, int32_t degrees, const ShortPoint3D& point);

}  // namespace zq
