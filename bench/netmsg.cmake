# The game-message layer: 1 MB of object messages written, received and dispatched, against memcpy
# of the same bytes; queueing a package behind 100 others.
zq_benchmark(bench_netmsg ${CMAKE_CURRENT_SOURCE_DIR}/bench_netmsg.cpp DEPS game)
