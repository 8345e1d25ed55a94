# The in-game frame of an empty level on the null and the OpenGL device, and the game tick over a
# full pool of objects with empty handlers.
zq_benchmark(bench_gameframe ${CMAKE_CURRENT_SOURCE_DIR}/bench_gameframe.cpp DEPS app bench_world)
