zq_benchmark(bench_tick ${CMAKE_CURRENT_SOURCE_DIR}/bench_tick.cpp DEPS game bench_world)
