#pragma once
// A benchmark's figure beside its budget: the budget in ms and the measured time per iteration as
// a share of it (below 1: within the budget), both as counters of the run.

#include <benchmark/benchmark.h>

namespace zq::bench {

inline void reportBudget(benchmark::State& state, double budgetMs)
{
    state.counters["budget_ms"] = budgetMs;
    state.counters["of_budget"] = benchmark::Counter(double(state.iterations()) * budgetMs / 1.0e3,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace zq::bench
