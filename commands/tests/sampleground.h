#pragma once
// The ground of a level of the generated sample folder, loaded headless: its 32-bit cell
// attribute grid (16 x 16 map units a cell), as prepathing takes it.

#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq::test {

// Loads "Levels\<name>" of the built sample folder and copies its attribute grid into out; false
// (with a test failure) when the level is missing.
bool loadSampleGround(const char* name, CMemRectBuffer& out);

}  // namespace zq::test
