# The host running its clients' requests: 64 mixed requests from each of seven clients on a
# 2,000-object world (requests per second, share of the 4 ms tick).
zq_benchmark(bench_hostrequests ${CMAKE_CURRENT_SOURCE_DIR}/bench_hostrequests.cpp DEPS game bench_world)
