zq_benchmark(bench_contentlog ${CMAKE_CURRENT_SOURCE_DIR}/bench_contentlog.cpp DEPS game)
