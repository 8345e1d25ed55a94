# Route server: a burst of 1,000 move requests on a 256 x 256-cell level of rooms, frame by frame,
# against a plain A* over the same map.
zq_benchmark(bench_route ${CMAKE_CURRENT_SOURCE_DIR}/bench_route.cpp DEPS game)
