zq_benchmark(bench_itemdb ${CMAKE_CURRENT_SOURCE_DIR}/bench_itemdb.cpp DEPS zqgen_lib)
