# Compile speed of a large generated script at three sizes (lines per second).
zq_benchmark(bench_scriptcompile ${CMAKE_CURRENT_SOURCE_DIR}/bench_scriptcompile.cpp DEPS zqscript_lib)
