# Script state in save games: saving and loading a script with many threads and variables.
zq_benchmark(bench_scriptstate ${CMAKE_CURRENT_SOURCE_DIR}/bench_scriptstate.cpp DEPS zqscript_lib)
