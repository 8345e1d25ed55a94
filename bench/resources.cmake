zq_benchmark(bench_resources ${CMAKE_CURRENT_SOURCE_DIR}/bench_resources.cpp DEPS zqgen_lib)
