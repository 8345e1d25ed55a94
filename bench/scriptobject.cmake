zq_benchmark(bench_scriptobject ${CMAKE_CURRENT_SOURCE_DIR}/bench_scriptobject.cpp DEPS game)
