zq_benchmark(bench_grids ${CMAKE_CURRENT_SOURCE_DIR}/bench_grids.cpp DEPS zqgen_lib)
