zq_benchmark(bench_objects ${CMAKE_CURRENT_SOURCE_DIR}/bench_objects.cpp DEPS game)
