# Parsing and building the sample menu description, and one GUI frame of the main menu.
zq_benchmark(gui_bench ${CMAKE_CURRENT_SOURCE_DIR}/gui_bench.cpp DEPS gui)
target_compile_definitions(gui_bench PRIVATE ZQ_GAME_FOLDER="${CMAKE_BINARY_DIR}/data")
