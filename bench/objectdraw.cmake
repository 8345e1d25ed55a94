zq_benchmark(bench_objectdraw ${CMAKE_CURRENT_SOURCE_DIR}/bench_objectdraw.cpp DEPS game)
