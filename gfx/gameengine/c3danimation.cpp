// C3dAnimation: reading texture-coordinate key files, and turning short points.
#include "gfx/gameengine/c3danimation.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>

#include "gfx/meshes/mesh.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Loads groups of texture-coordinate keys from a little-endian file and turns short points by
// whole degrees. load takes the whole file into memory and walks it with a Reader that checks no
// bounds while reading, so has must be asked before the reads it covers. Keys and groups collect
// in locals and move into the object at the very end, which is why a refused file leaves the
// earlier contents in place.
constexpr size_t kKeyBytes = 16;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The flag tells a file that cannot be opened from an empty one, as both give no bytes.
std::vector<uint8_t> readAll(const std::string& path, bool& opened)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    opened = file != nullptr;
    std::vector<uint8_t> bytes;
    if (!file)
        return bytes;
    uint8_t chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    // The subtraction cannot wrap as long as each read was covered by an earlier check, since
    // m_pos then stays within the size.
    bool has(size_t n) const { return m_bytes.size() - m_pos >= n; }
    int16_t i16()
    {
        const auto v = int16_t(getLE16(&m_bytes[m_pos]));
        m_pos += 2;
        return v;
    }
    float f32()
    {
        const float v = std::bit_cast<float>(getLE32(&m_bytes[m_pos]));
        m_pos += 4;
        return v;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

}  // namespace

bool C3dAnimation::load(const std::string& path)
{
    bool opened = false;
    const std::vector<uint8_t> bytes = readAll(path, opened);
    if (!opened)
        return false;
    Reader in(bytes);
    if (!in.has(4))
        return false;
    const int16_t groupCount = in.i16();
    const int16_t keyCount = in.i16();
    if (groupCount < 0 || keyCount < 0)
        return false;
    std::vector<C3dAnimationKey> readKeys;
    std::vector<C3dAnimationGroup> readGroups;
    for (int32_t g = 0; g < groupCount; ++g) {
        if (!in.has(2))
            return false;
        const int16_t n = in.i16();
        // A key takes 16 bytes: three shorts, two floats and a short. With a key count of 4, a
        // group of 3 followed by one of 2 makes 5 and is refused, while fewer keys than announced
        // are accepted.
        if (n < 0 || !in.has(size_t(n) * kKeyBytes) || int32_t(readKeys.size()) + n > keyCount)
            return false;
        readGroups.push_back(C3dAnimationGroup{int32_t(readKeys.size()), n});
        for (int32_t k = 0; k < n; ++k) {
            C3dAnimationKey key;
            key.a = in.i16();
            key.b = in.i16();
            key.c = in.i16();
            key.u = 1.0f - in.f32();
            key.v = 1.0f - in.f32();
            key.d = in.i16();
            readKeys.push_back(key);
        }
    }
    keys = std::move(readKeys);
    groups = std::move(readGroups);
    return true;
}

void C3dAnimation::setAngle(int32_t newAngle, int32_t newValue)
{
    // The remainder of a negative angle is negative in C++, hence the added turn: -30 becomes 330,
    // and 360 becomes 0.
    angle = ((newAngle % 360) + 360) % 360;
    value = newValue;
}

namespace {

// Truncated toward zero and held to the range of a short: a point far from the centre turns out of
// that range (converting such a float to a short is undefined).
int16_t toShort(float value)
{
    return int16_t(std::clamp(value, -32768.0f, 32767.0f));
}

}  // namespace

ShortPoint3D rotatePointShort(const ShortPoint3D* centre, int32_t degrees, const ShortPoint3D& point)
{
    const int32_t a = ((degrees % 360) + 360) % 360;
    const float cx = centre ? centre->x : 0, cy = centre ? centre->y : 0;
    const float dx = float(point.x) - cx, dy = float(point.y) - cy;
    const float s = wholeDegreeSin(a), c = wholeDegreeCos(a);
    // By 90 degrees about the origin, (10, 0) turns to (0, 10).
    return ShortPoint3D{toShort(cx + dx * c - dy * s), toShort(cy + dx * s + dy * c), point.z};
}

}  // namespace zq
