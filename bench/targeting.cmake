zq_benchmark(bench_targeting ${CMAKE_CURRENT_SOURCE_DIR}/bench_targeting.cpp DEPS game bench_world)
