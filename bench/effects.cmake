zq_benchmark(bench_effects ${CMAKE_CURRENT_SOURCE_DIR}/bench_effects.cpp DEPS game)
