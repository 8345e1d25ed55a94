#pragma once
// Test support: the ground of a generated level loaded by the level loader, kept behind a small
// interface so that tests holding the object world need not see the map headers.

#include "zqgen_lib/geometry/memrectbuffer.h"

#include <cstdint>
#include <memory>

namespace zq::test {

class SampleGround {
public:
    SampleGround();
    ~SampleGround();
    SampleGround(const SampleGround&) = delete;
    SampleGround& operator=(const SampleGround&) = delete;

    // Loads the level's ground (path without extension, relative to the current folder).
    bool load(const char* levelPath);
    int32_t width() const;
    int32_t height() const;
    // The 16-unit attribute cells the route map is built from.
    CMemRectBuffer& attributes();
    // Inside the map and no wall at the map point.
    bool walkable(float x, float y);

private:
    struct Level;
    std::unique_ptr<Level> m_level;
};

}  // namespace zq::test
