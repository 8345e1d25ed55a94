# The script runtime against Lua 5.4 on the same small programs (Lua is a benchmark-only
# dependency: liblua5.4-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
zq_benchmark(bench_scriptruntime ${CMAKE_CURRENT_SOURCE_DIR}/bench_scriptruntime.cpp DEPS zqscript_lib PkgConfig::LUA54)
