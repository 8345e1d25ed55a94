// Compile speed of a generated script (globals, functions, deep expressions) at three sizes; the
// lines-per-second counter should stay flat as the script grows.

#include <benchmark/benchmark.h>

#include <string>

#include "zqscript_lib/script.h"

namespace {

using namespace zq;

// One deep expression over two parameters and a few globals.
std::string deepExpression(int32_t seed, int32_t globals)
{
    auto g = [&](int32_t k) { return "g" + std::to_string((seed * 7 + k * 131) % globals); };
    return "((((a + " + g(1) + ") * (b - " + g(2) + ")) % 7 + ((" + g(3) + " & 15) - (a * 3))) * (((" + g(4) +
           " + 1) - (b / 3)) + ((" + g(5) + " % 11) * (a - b))))";
}

// About `lines` lines: a quarter as many globals (ten a line), a tenth as many functions of nine
// lines each, and top-level statements for the rest. 20,000 lines give 5,000 globals and 2,000
// functions.
std::string generateScript(int32_t lines)
{
    const int32_t globals = lines / 4;
    const int32_t functions = lines / 10;
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 100);
    int32_t written = 0;
    for (int32_t i = 0; i < globals; i += 10, ++written) {
        text += "int g" + std::to_string(i);
        for (int32_t k = 1; k < 10 && i + k < globals; ++k)
            text += ", g" + std::to_string(i + k);
        text += ";\n";
    }
    text += "int a, b;\n";
    const int32_t statements = lines - written - 1 - functions * 9;
    for (int32_t i = 0; i < statements; ++i)
        text += "g" + std::to_string(i % globals) + " = " + deepExpression(i, globals) + ";\n";
    for (int32_t f = 0; f < functions; ++f) {
        const std::string name = "f" + std::to_string(f);
        text += "function " + name + "(int a, int b)\n{\n    int t;\n";
        for (int32_t s = 0; s < 4; ++s)
            text += "    t = t + " + deepExpression(f * 4 + s, globals) + ";\n";
        if (f > 0)
            text += "    f" + std::to_string(f - 1) + "(t, a);\n";
        else
            text += "    t = t + 1;\n";
        text += "}\n";
    }
    return text;
}

// Compiles the text once per iteration; false (the run skipped with the error) when it fails.
bool compileEachIteration(benchmark::State& state, const std::string& text)
{
    CScript script;
    for (auto _ : state) {
        script.setDirectCode(text.c_str());
        if (!script.compile()) {
            state.SkipWithError(script.getError());
            return false;
        }
    }
    return true;
}

void BM_CompileGenerated(benchmark::State& state)
{
    const std::string text = generateScript(static_cast<int32_t>(state.range(0)));
    int64_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    if (!compileEachIteration(state, text))
        return;
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileGenerated)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One statement that nests array indexes `depth` deep (a[a[...a[0]...]]); the time per level
// should stay flat as the nesting grows.
void BM_CompileNestedIndexes(benchmark::State& state)
{
    const int32_t depth = static_cast<int32_t>(state.range(0));
    std::string statement = "b = ";
    for (int32_t i = 0; i < depth; ++i)
        statement += "a[";
    statement += "0";
    statement.append(static_cast<size_t>(depth), ']');
    const std::string text = "int a[];\nint b;\n" + statement + ";\n";
    if (!compileEachIteration(state, text))
        return;
    state.counters["levels_per_second"] =
        benchmark::Counter(static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileNestedIndexes)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond);

// One function with `count` locals, each declared and then read by a statement: the time per
// local should stay flat as their number grows.
void BM_CompileManyLocals(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    std::string text = "function many()\n{\n    int total;\n";
    for (int32_t i = 0; i < count; ++i)
        text += "    int local" + std::to_string(i) + ";\n    total = total + local" + std::to_string(i) + ";\n";
    text += "}\n";
    if (!compileEachIteration(state, text))
        return;
    state.counters["locals_per_second"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileManyLocals)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
