zq_benchmark(bench_collision ${CMAKE_CURRENT_SOURCE_DIR}/bench_collision.cpp DEPS game bench_world)
