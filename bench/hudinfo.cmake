# Info panels: a squad leader's hover and detail texts built and laid out on the null device.
zq_benchmark(bench_hudinfo ${CMAKE_CURRENT_SOURCE_DIR}/bench_hudinfo.cpp DEPS game bench_world)
