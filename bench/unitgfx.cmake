# Unit graphics at level start: LoadLevelUnitGfx over 500 generated types, each with a sprite pack
# of 8 lists and a ".g3d" file of the six named-point sets, and the time per entry from 1,000 to 7,000
# entries.
zq_benchmark(unitgfx_bench ${CMAKE_CURRENT_SOURCE_DIR}/unitgfx_bench.cpp DEPS app)
