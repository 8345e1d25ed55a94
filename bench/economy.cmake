# The economy: a member leaving networks of 50, 200 and 500 buildings, a payment over 20 networks,
# the party alerts of nine parties over 2,000 objects.
zq_benchmark(bench_economy ${CMAKE_CURRENT_SOURCE_DIR}/bench_economy.cpp DEPS game bench_world)
