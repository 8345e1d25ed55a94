zq_benchmark(bench_savegame ${CMAKE_CURRENT_SOURCE_DIR}/bench_savegame.cpp DEPS game)
