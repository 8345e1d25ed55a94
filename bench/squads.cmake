# Squads: the formation step of a 100-member squad and the per-tick upkeep of 400 five-member squads.
zq_benchmark(bench_squads ${CMAKE_CURRENT_SOURCE_DIR}/bench_squads.cpp DEPS game bench_world)
