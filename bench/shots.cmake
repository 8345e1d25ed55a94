zq_benchmark(bench_shots ${CMAKE_CURRENT_SOURCE_DIR}/bench_shots.cpp DEPS game bench_world)
