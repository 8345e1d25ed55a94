# Movement orders: newDestination of squads of 5, 20 and 60 planned on the route server's level of
# rooms, and placeFormation among dense buildings.
zq_benchmark(bench_orders ${CMAKE_CURRENT_SOURCE_DIR}/bench_orders.cpp DEPS game bench_world)
