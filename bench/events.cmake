zq_benchmark(bench_events ${CMAKE_CURRENT_SOURCE_DIR}/bench_events.cpp DEPS game)
