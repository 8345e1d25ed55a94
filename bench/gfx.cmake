# Recording and replaying a frame of 5,000 textured quads and one of 2,000 glyphs, on the null and the OpenGL device.
zq_benchmark(gfx_bench ${CMAKE_CURRENT_SOURCE_DIR}/gfx_bench.cpp DEPS gfx tools)
