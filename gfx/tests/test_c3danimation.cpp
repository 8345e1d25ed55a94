// Key files of C3dAnimation, written here: groups and keys read back, and files whose counts run
// past their end refused; the whole-degree turn of a short point.
#include <gtest/gtest.h>

#include <bit>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/gameengine/c3danimation.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {
namespace {

// Builds a key file in memory, low byte first: the number of groups, the number of keys in all,
// then for each group its own count followed by its keys. Nothing checks the counts against the
// keys, which lets the tests write files that contradict themselves.
class KeyFile {
public:
    void i16(int16_t v)
    {
        uint8_t b[2];
        putLE16(b, uint16_t(v));
        bytes.insert(bytes.end(), b, b + 2);
    }
    void f32(float v)
    {
        uint8_t b[4];
        // Stores the bits of the float unchanged; a plain cast would turn 0.25 into 0.
        putLE32(b, std::bit_cast<uint32_t>(v));
        bytes.insert(bytes.end(), b, b + 4);
    }
    void key(float u, float v)
    {
        // A key is 16 bytes: three shorts, two floats and a last short, which is read back as d.
        i16(1), i16(2), i16(3), f32(u), f32(v), i16(4);
    }
    std::string write(const std::string& folder) const
    {
        const std::string path = folder + "/keys.bin";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    std::vector<uint8_t> bytes;
};

TEST(C3dAnimation, ReadsGroupsOfKeysWithFlippedCoordinates)
{
    platform::test::TempFolder folder;
    KeyFile file;
    file.i16(2), file.i16(3);
    file.i16(1), file.key(0.25f, 0.5f);
    file.i16(2), file.key(0, 1), file.key(1, 0);
    C3dAnimation animation;
    ASSERT_TRUE(animation.load(file.write(folder.path())));
    ASSERT_EQ(animation.groups.size(), 2u);
    // A group refers to its keys by position in the common list: group 0 has one key, so group 1
    // starts at 1.
    EXPECT_EQ(animation.groups[1].first, 1);
    EXPECT_EQ(animation.groups[1].count, 2);
    ASSERT_EQ(animation.keys.size(), 3u);
    // u is stored as 0.25 and read as 1 - 0.25. The v of 0.5 is the same flipped or not.
    EXPECT_FLOAT_EQ(animation.keys[0].u, 0.75f);
    EXPECT_FLOAT_EQ(animation.keys[0].v, 0.5f);
    EXPECT_EQ(animation.keys[2].d, 4);
}

TEST(C3dAnimation, CountsBeyondTheFileOrAMissingFileAreRefused)
{
    platform::test::TempFolder folder;
    C3dAnimation animation;
    EXPECT_FALSE(animation.load(folder.path() + "/missing.bin"));
    KeyFile longGroup;
    // Announces five keys but holds one.
    longGroup.i16(1), longGroup.i16(5), longGroup.i16(5), longGroup.key(0, 0);
    EXPECT_FALSE(animation.load(longGroup.write(folder.path())));
    KeyFile tooManyKeys;
    // The header allows one key in all, yet the group brings two.
    tooManyKeys.i16(1), tooManyKeys.i16(1), tooManyKeys.i16(2), tooManyKeys.key(0, 0), tooManyKeys.key(0, 0);
    EXPECT_FALSE(animation.load(tooManyKeys.write(folder.path())));
    KeyFile missingGroups;
    // Three groups are announced and the file ends there.
    missingGroups.i16(3), missingGroups.i16(0);
    EXPECT_FALSE(animation.load(missingGroups.write(folder.path())));
    EXPECT_TRUE(animation.keys.empty());
}

TEST(C3dAnimation, AnglesAndShortPoints)
{
    C3dAnimation animation;
    animation.setAngle(-30, 7);
    EXPECT_EQ(animation.angle, 330);
    // Without a centre the turn is about the origin; z is left alone.
    EXPECT_EQ((rotatePointShort(nullptr, 90, ShortPoint3D{10, 0, 5})), (ShortPoint3D{0, 10, 5}));
    const ShortPoint3D centre{10, 10, 0};
    EXPECT_EQ((rotatePointShort(&centre, 180, ShortPoint3D{20, 10, 1})), (ShortPoint3D{0, 10, 1}));
    // A point far from the centre turns out of a short's range: the result is held to it.
    const ShortPoint3D far{-32768, -32768, 0};
    // The offset of 65535 turns to -65535, and added to the centre gives -98303, which is held to
    // -32768.
    EXPECT_EQ((rotatePointShort(&far, 180, ShortPoint3D{32767, 32767, 2})), (ShortPoint3D{-32768, -32768, 2}));
    // Even at 0 degrees the offset of 65535 exceeds a short, so it must be kept in a wider type
    // for the point to come back unchanged.
    EXPECT_EQ((rotatePointShort(&far, 0, ShortPoint3D{32767, -32768, 3})), (ShortPoint3D{32767, -32768, 3}));
}

}  // namespace
}  // namespace zq
