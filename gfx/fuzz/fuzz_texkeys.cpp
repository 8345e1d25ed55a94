// Fuzz target of the texture-coordinate key files read beside the map shapes: the file is loaded,
// then every group's keys are walked through the group table and turned about their first key,
// as the shape animation uses them.

#include "gfx/gameengine/c3danimation.h"
#include "tools/fuzz/fuzzinput.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    const std::string path = fuzz::inputFile(data, size, ".key");
    if (path.empty())
        return 0;
    C3dAnimation animation;
    if (!animation.load(path))
        return 0;
    animation.setAngle(size > 0 ? data[0] * 7 : 0, 1);
    float sum = 0;
    for (const C3dAnimationGroup& group : animation.groups) {
        // A group's keys lie inside the key table.
        if (group.first < 0 || group.count < 0 || size_t(group.first) + size_t(group.count) > animation.keys.size())
            std::abort();
        for (int32_t k = group.first; k < group.first + group.count; ++k) {
            const C3dAnimationKey& key = animation.keys[size_t(k)];
            const ShortPoint3D centre{animation.keys[size_t(group.first)].a, animation.keys[size_t(group.first)].b, 0};
            const ShortPoint3D turned = rotatePointShort(&centre, animation.angle, ShortPoint3D{key.a, key.b, key.c});
            sum += key.u + key.v + float(turned.x + turned.y);
        }
    }
    (void)sum;
    return 0;
}

namespace {

void put16(std::string& out, int16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void putFloat(std::string& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((bits >> (8 * i)) & 0xFF));
}

// A key file of groups with the given key counts.
std::string keyFile(std::initializer_list<int16_t> groups)
{
    int16_t total = 0;
    for (int16_t n : groups)
        total = int16_t(total + n);
    std::string out;
    put16(out, int16_t(groups.size()));
    put16(out, total);
    int16_t k = 0;
    for (int16_t n : groups) {
        put16(out, n);
        for (int16_t i = 0; i < n; ++i, ++k) {
            put16(out, int16_t(k * 3));
            put16(out, int16_t(k * 3 + 1));
            put16(out, int16_t(k * 3 + 2));
            putFloat(out, 0.25f * float(i));
            putFloat(out, 1.0f - 0.125f * float(i));
            put16(out, k);
        }
    }
    return out;
}

}  // namespace

// Files of one group, of several and of none.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    fuzz::writeSeed(folder, "one.key", keyFile({4}));
    fuzz::writeSeed(folder, "groups.key", keyFile({3, 1, 6, 0, 2}));
    fuzz::writeSeed(folder, "empty.key", keyFile({}));
    // Found by fuzzing: keys far apart turned a point out of a short's range.
    fuzz::writeSeed(folder, "finding-far-keys.key", std::string(
        "\x01\x00\x04\x00\x04\x00\x00\x00\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\xcb\x03\x00"
        "\x04\x00\x05\x00\x00\x00\x80\x3e\x00\x00\x60\x3f\x01\x00\x06\x00\x07\x00\x08\x00\x00\x00\x00\x3f"
        "\x00\x00\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x7e\x02\x00\x40\x3f\x02\x00\x09"
        "\x00\x0a\x00\x0b\x00\x00\x00\x40\x3f\x00\x00\x20\x3f\x03\x00", 87));
}
