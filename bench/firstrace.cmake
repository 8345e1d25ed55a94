# One tick of the sample level scaled to about 2,000 first-race objects, on a copy of the assembled
# game folder.
zq_benchmark(bench_firstrace ${CMAKE_CURRENT_SOURCE_DIR}/bench_firstrace.cpp DEPS app)
target_compile_definitions(bench_firstrace PRIVATE ZQ_GAME_DATA="${ZQ_GAME_FOLDER}")
add_dependencies(bench_firstrace gamedata)
