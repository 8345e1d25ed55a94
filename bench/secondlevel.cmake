# The game tick of the second sample level scaled to about 2,000 second-race and cult objects
# (workers harvesting, hubs with slaves inside, cultists converting, spawn searching), and the
# spawn search and the conversion steps alone, on a copy of the assembled game folder.
zq_benchmark(bench_secondlevel ${CMAKE_CURRENT_SOURCE_DIR}/bench_secondlevel.cpp DEPS app tools)
target_compile_definitions(bench_secondlevel PRIVATE ZQ_GAME_DATA="${ZQ_GAME_FOLDER}")
add_dependencies(bench_secondlevel gamedata)
