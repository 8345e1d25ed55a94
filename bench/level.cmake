# Level loading: LoadLevelData and rebuildLevelTiles of a generated 8192 x 8192 level with three
# tile sets and 40,000 placements.
zq_benchmark(level_bench ${CMAKE_CURRENT_SOURCE_DIR}/level_bench.cpp DEPS tools game)
