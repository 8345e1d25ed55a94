# The in-game frame of the sample skirmish map at 1024 x 768 under the software renderer, standing
# and scrolling one ground cell per frame, on a copy of the assembled game folder.
zq_benchmark(bench_mapframe ${CMAKE_CURRENT_SOURCE_DIR}/bench_mapframe.cpp DEPS app)
target_compile_definitions(bench_mapframe PRIVATE ZQ_GAME_DATA="${ZQ_GAME_FOLDER}")
add_dependencies(bench_mapframe gamedata)
