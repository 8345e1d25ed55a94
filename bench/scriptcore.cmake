# The script engine's value paths: variable operands, block markers on the stack, text handles.
zq_benchmark(bench_scriptcore ${CMAKE_CURRENT_SOURCE_DIR}/bench_scriptcore.cpp DEPS zqscript_lib)
