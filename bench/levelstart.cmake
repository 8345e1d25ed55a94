# The level start in single play on the sample level and on a generated level with 2048 placed
# objects, both on a copy of the assembled game folder.
zq_benchmark(bench_levelstart ${CMAKE_CURRENT_SOURCE_DIR}/bench_levelstart.cpp DEPS app tools)
target_compile_definitions(bench_levelstart PRIVATE ZQ_GAME_DATA="${ZQ_GAME_FOLDER}")
add_dependencies(bench_levelstart gamedata)
