zq_benchmark(bench_scriptlists ${CMAKE_CURRENT_SOURCE_DIR}/bench_scriptlists.cpp DEPS game)
