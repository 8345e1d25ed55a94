# The 16-bit pixel utilities: the 32 x 32 block comparison and the clipped rectangle blit beside
# memcmp and memcpy of the same bytes.
zq_benchmark(pixel16_bench ${CMAKE_CURRENT_SOURCE_DIR}/pixel16_bench.cpp DEPS gfx)
