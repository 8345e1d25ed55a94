# The cursor query of the interface commands with 200 selected objects.
zq_benchmark(bench_itif ${CMAKE_CURRENT_SOURCE_DIR}/bench_itif.cpp DEPS game)
