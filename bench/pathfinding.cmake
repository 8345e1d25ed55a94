# Path finding: the wavefront search against a plain Dijkstra on an open map and a maze, building
# both sector grids, simplifying and smoothing paths, and movement integration for 8,192 objects.
zq_benchmark(bench_pathfinding ${CMAKE_CURRENT_SOURCE_DIR}/bench_pathfinding.cpp DEPS game)
