# Building orders: addBuildBuilding on the sample skirmish level, each order's probe path planned
# through two flush runs of the route server, in ms per order against the 16.7 ms frame.
zq_benchmark(bench_buildorder ${CMAKE_CURRENT_SOURCE_DIR}/bench_buildorder.cpp DEPS game)
target_compile_definitions(bench_buildorder PRIVATE ZQ_GAME_DATA="${ZQ_GAME_FOLDER}")
add_dependencies(bench_buildorder gamedata)
