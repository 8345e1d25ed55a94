# The battle-outcome estimate (10 against 10 and 50 against 50 squads to their end) and the record
# filter over 1,000 records on a full object pool, against the 16.7 ms frame.
zq_benchmark(bench_battle ${CMAKE_CURRENT_SOURCE_DIR}/bench_battle.cpp DEPS game bench_world)
