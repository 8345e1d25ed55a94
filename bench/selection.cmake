# Selection: the rectangle choice over 500 objects of eight parties, and the cluster solver on
# 100, 500 and 2,000 points, against the 16.7 ms frame.
zq_benchmark(bench_selection ${CMAKE_CURRENT_SOURCE_DIR}/bench_selection.cpp DEPS game bench_world)
