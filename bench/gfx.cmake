# Recording and replaying a frame of 5,000 textured quads and one of 2,000 glyphs, on the null and the
# OpenGL device, and the quad frame beside a plain OpenGL program drawing the same quads.
zq_benchmark(gfx_bench ${CMAKE_CURRENT_SOURCE_DIR}/gfx_bench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/glquadreference.cpp
             DEPS gfx tools)
