// Small programs run to their end by the script engine and, side by side, by Lua 5.4: an integer
// loop, float arithmetic, script-function calls and string building, and ordinary programs that
// use each statement and value kind of the language (recursion, arrays, sorting, switch, branches,
// locals, while with break and continue, strings, dim arrays, key/value stores, script classes).
// Those hand their result to "result", which is checked against the Lua twin's before timing.
// Compilation is outside the timed loop for both.

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/script.h"

namespace {

using namespace zq;

// One task written twice, once in the script language and once in Lua. The two texts must do the
// same work pass for pass, otherwise the two timings can't be compared. The members are plain
// pointers to string literals, so an entry owns nothing and lives as long as the process.
struct Program {
    // Becomes the part of the benchmark's name after "Script/" or "Lua/", so it has to be unique
    // in the table for a name filter to pick out one pair.
    const char* name;
    // If this text contains "result(" with no space before the bracket, runScript checks the
    // program against its twin; otherwise it is only timed.
    const char* script;
    // The chunk returns its value instead of calling a command. For a checked program that value
    // must be a number, because luaResult turns anything else into NaN.
    const char* lua;
};

// The script's "for" tests "i < 100000" while Lua's limit is inclusive, hence 99999 in the twin.
// Integer division needs "//" in Lua. The float programs that are checked hand over a count, so
// small rounding differences rarely matter. Results can be worked out by hand: in IfElseChain, i *
// 7 % 100 takes each value from 0 to 99 once per 100 passes, so 30,000 passes give small 6000,
// middle 15000, large 9000 and odd 15000, and 42000 + 45000 + 99000 + 15000 = 201000.
const Program kPrograms[] = {
    {"IntegerLoop",
     "int i, s;\n"
     "s = 0;\n"
     "for (i = 0, i < 100000, i++) { s = s + i * 3 % 7 - (i & 15); }\n",
     "local s = 0\n"
     "for i = 0, 99999 do s = s + i * 3 % 7 - (i & 15) end\n"
     "return s\n"},
    {"FloatArithmetic",
     "int i;\n"
     "float x, y;\n"
     "x = 0.0;\n"
     "y = 1.5;\n"
     "for (i = 0, i < 100000, i++) { x = x * 0.999 + y / 3.0; }\n",
     "local x, y = 0.0, 1.5\n"
     "for i = 0, 99999 do x = x * 0.999 + y / 3.0 end\n"
     "return x\n"},
    {"FunctionCalls",
     "prototype add(int a, int b, int &r);\n"
     "int i, s;\n"
     "s = 0;\n"
     "for (i = 0, i < 20000, i++) { add(i, 3, s); }\n"
     "function add(int a, int b, int &r)\n"
     "{\n"
     "    r = r + a % b;\n"
     "}\n",
     "local function add(a, b, r) return r + a % b end\n"
     "local s = 0\n"
     "for i = 0, 19999 do s = add(i, 3, s) end\n"
     "return s\n"},
    {"StringBuilding",
     "int i;\n"
     "string s;\n"
     "s = \"\";\n"
     "for (i = 0, i < 2000, i++) { s.append(\"%d,\", i); }\n",
     "local s = \"\"\n"
     "for i = 0, 1999 do s = s .. string.format(\"%d,\", i) end\n"
     "return s\n"},
    {"Recursion",
     "prototype fib(int n, int &r);\n"
     "int r;\n"
     "fib(17, r);\n"
     "result(r);\n"
     "function fib(int n, int &r)\n"
     "{\n"
     "    int a, b;\n"
     "    if (n < 2) { r = n; return; }\n"
     "    fib(n - 1, a);\n"
     "    fib(n - 2, b);\n"
     "    r = a + b;\n"
     "}\n",
     "local function fib(n)\n"
     "    if n < 2 then return n end\n"
     "    return fib(n - 1) + fib(n - 2)\n"
     "end\n"
     "return fib(17)\n"},
    {"Sieve",
     "int composite[];\n"
     "int i, j, count;\n"
     "composite.size = 20001;\n"
     "count = 0;\n"
     "for (i = 2, i <= 20000, i++) {\n"
     "    if (composite[i] == 0) {\n"
     "        count++;\n"
     "        for (j = i * i, j <= 20000, j += i) { composite[j] = 1; }\n"
     "    }\n"
     "}\n"
     "result(count);\n",
     "local composite = {}\n"
     "for i = 0, 20000 do composite[i] = 0 end\n"
     "local count = 0\n"
     "for i = 2, 20000 do\n"
     "    if composite[i] == 0 then\n"
     "        count = count + 1\n"
     "        for j = i * i, 20000, i do composite[j] = 1 end\n"
     "    end\n"
     "end\n"
     "return count\n"},
    {"InsertionSort",
     "int a[];\n"
     "int i, j, key, x, check;\n"
     "a.size = 300;\n"
     "x = 7;\n"
     "for (i = 0, i < 300, i++) { x = (x * 1103 + 12345) % 65536; a[i] = x; }\n"
     "for (i = 1, i < 300, i++) {\n"
     "    key = a[i];\n"
     "    j = i - 1;\n"
     "    while (j >= 0) {\n"
     "        if (a[j] <= key) { break; }\n"
     "        a[j + 1] = a[j];\n"
     "        j--;\n"
     "    }\n"
     "    a[j + 1] = key;\n"
     "}\n"
     "check = 0;\n"
     "for (i = 0, i < 300, i++) { check = (check * 31 + a[i]) % 1000003; }\n"
     "result(check);\n",
     "local a = {}\n"
     "local x = 7\n"
     "for i = 0, 299 do x = (x * 1103 + 12345) % 65536; a[i] = x end\n"
     "for i = 1, 299 do\n"
     "    local key = a[i]\n"
     "    local j = i - 1\n"
     "    while j >= 0 do\n"
     "        if a[j] <= key then break end\n"
     "        a[j + 1] = a[j]\n"
     "        j = j - 1\n"
     "    end\n"
     "    a[j + 1] = key\n"
     "end\n"
     "local check = 0\n"
     "for i = 0, 299 do check = (check * 31 + a[i]) % 1000003 end\n"
     "return check\n"},
    {"Switch",
     "int i, s;\n"
     "s = 0;\n"
     "for (i = 0, i < 20000, i++) {\n"
     "    switch (i % 10) {\n"
     "        case (0) { s = s + 1; }\n"
     "        case (1) { s = s + 3; }\n"
     "        case (2) { s = s - 2; }\n"
     "        case (3) { s = s + i % 5; }\n"
     "        case (4) { s = s | 7; }\n"
     "        case (5) { s = s + 11; }\n"
     "        case (6, 7) { s = s - 1; }\n"
     "        case (8) { s = s + 2; }\n"
     "        case (9) { s = s + (i & 3); }\n"
     "    }\n"
     "}\n"
     "result(s);\n",
     "local s = 0\n"
     "for i = 0, 19999 do\n"
     "    local v = i % 10\n"
     "    if v == 0 then s = s + 1\n"
     "    elseif v == 1 then s = s + 3\n"
     "    elseif v == 2 then s = s - 2\n"
     "    elseif v == 3 then s = s + i % 5\n"
     "    elseif v == 4 then s = s | 7\n"
     "    elseif v == 5 then s = s + 11\n"
     "    elseif v == 6 or v == 7 then s = s - 1\n"
     "    elseif v == 8 then s = s + 2\n"
     "    elseif v == 9 then s = s + (i & 3) end\n"
     "end\n"
     "return s\n"},
    {"IfElseChain",
     "int i, v, small, middle, large, odd;\n"
     "small = 0; middle = 0; large = 0; odd = 0;\n"
     "for (i = 0, i < 30000, i++) {\n"
     "    v = i * 7 % 100;\n"
     "    if (v < 20) { small++; }\n"
     "    else {\n"
     "        if (v < 70) { middle++; }\n"
     "        else { large++; }\n"
     "    }\n"
     "    if (v & 1) { odd++; }\n"
     "}\n"
     "result(small * 7 + middle * 3 + large * 11 + odd);\n",
     "local small, middle, large, odd = 0, 0, 0, 0\n"
     "for i = 0, 29999 do\n"
     "    local v = i * 7 % 100\n"
     "    if v < 20 then small = small + 1\n"
     "    elseif v < 70 then middle = middle + 1\n"
     "    else large = large + 1 end\n"
     "    if v & 1 ~= 0 then odd = odd + 1 end\n"
     "end\n"
     "return small * 7 + middle * 3 + large * 11 + odd\n"},
    {"LocalsInLoop",
     "int i, s;\n"
     "s = 0;\n"
     "for (i = 0, i < 30000, i++) {\n"
     "    int t, u;\n"
     "    t = i * 3;\n"
     "    u = t % 11;\n"
     "    s = s + u - (t & 7);\n"
     "}\n"
     "result(s);\n",
     "local s = 0\n"
     "for i = 0, 29999 do\n"
     "    local t = i * 3\n"
     "    local u = t % 11\n"
     "    s = s + u - (t & 7)\n"
     "end\n"
     "return s\n"},
    {"WhileBreakContinue",
     "int n, steps, total, x;\n"
     "total = 0;\n"
     "n = 0;\n"
     "while (1) {\n"
     "    n++;\n"
     "    if (n > 600) { break; }\n"
     "    if (n % 3 == 0) { continue; }\n"
     "    x = n;\n"
     "    steps = 0;\n"
     "    while (x != 1) {\n"
     "        if (x % 2 == 0) { x = x / 2; continue; }\n"
     "        x = x * 3 + 1;\n"
     "        steps++;\n"
     "    }\n"
     "    total = total + steps;\n"
     "}\n"
     "result(total);\n",
     "local total, n = 0, 0\n"
     "while true do\n"
     "    n = n + 1\n"
     "    if n > 600 then break end\n"
     "    if n % 3 ~= 0 then\n"
     "        local x, steps = n, 0\n"
     "        while x ~= 1 do\n"
     "            if x % 2 == 0 then x = x // 2\n"
     "            else x = x * 3 + 1; steps = steps + 1 end\n"
     "        end\n"
     "        total = total + steps\n"
     "    end\n"
     "end\n"
     "return total\n"},
    {"FloatFunction",
     "prototype blend(float a, float b, float &out);\n"
     "int i, count;\n"
     "float r;\n"
     "count = 0;\n"
     "for (i = 0, i < 10000, i++) {\n"
     "    blend(i * 0.25, 3.5, r);\n"
     "    if (r > 100.0) { count++; }\n"
     "}\n"
     "result(count);\n"
     "function blend(float a, float b, float &out)\n"
     "{\n"
     "    float t, u;\n"
     "    t = a * 0.5 + b;\n"
     "    u = t * t / (b + 1.0);\n"
     "    out = u - a * 0.125;\n"
     "}\n",
     "local function blend(a, b)\n"
     "    local t = a * 0.5 + b\n"
     "    local u = t * t / (b + 1.0)\n"
     "    return u - a * 0.125\n"
     "end\n"
     "local count = 0\n"
     "for i = 0, 9999 do\n"
     "    if blend(i * 0.25, 3.5) > 100.0 then count = count + 1 end\n"
     "end\n"
     "return count\n"},
    {"FunctionLocals",
     "prototype mix(int a, int b, int &r);\n"
     "int i, s;\n"
     "s = 0;\n"
     "for (i = 0, i < 20000, i++) { mix(i, 3, s); }\n"
     "result(s);\n"
     "function mix(int a, int b, int &r)\n"
     "{\n"
     "    int t;\n"
     "    t = a % b;\n"
     "    r = r + t * 2 - (a & 1);\n"
     "}\n",
     "local function mix(a, b, r)\n"
     "    local t = a % b\n"
     "    return r + t * 2 - (a & 1)\n"
     "end\n"
     "local s = 0\n"
     "for i = 0, 19999 do s = mix(i, 3, s) end\n"
     "return s\n"},
    {"FloatArray",
     "float v[];\n"
     "int i, pass, count;\n"
     "v.size = 200;\n"
     "for (i = 0, i < 200, i++) { v[i] = (i * 37 % 101) * 1.0; }\n"
     "for (pass = 0, pass < 40, pass++) {\n"
     "    for (i = 1, i < 199, i++) { v[i] = (v[i - 1] + v[i] * 2.0 + v[i + 1]) * 0.25; }\n"
     "}\n"
     "count = 0;\n"
     "for (i = 0, i < 200, i++) { if (v[i] > 50.0) { count++; } }\n"
     "result(count);\n",
     "local v = {}\n"
     "for i = 0, 199 do v[i] = (i * 37 % 101) * 1.0 end\n"
     "for pass = 0, 39 do\n"
     "    for i = 1, 198 do v[i] = (v[i - 1] + v[i] * 2.0 + v[i + 1]) * 0.25 end\n"
     "end\n"
     "local count = 0\n"
     "for i = 0, 199 do if v[i] > 50.0 then count = count + 1 end end\n"
     "return count\n"},
    {"StringSearch",
     "int i, j, hits, matches, len;\n"
     "string s, line;\n"
     "hits = 0;\n"
     "matches = 0;\n"
     "for (i = 0, i < 300, i++) {\n"
     "    line.create(\"unit%d:%d\", i, i * 7 % 13);\n"
     "    if (line.compare(\"unit1*\")) { matches++; }\n"
     "    len = line.length();\n"
     "    for (j = 0, j < len, j++) {\n"
     "        if (line.at(j) == 55) { hits++; }\n"
     "    }\n"
     "}\n"
     "result(hits * 1000 + matches);\n",
     "local hits, matches = 0, 0\n"
     "for i = 0, 299 do\n"
     "    local line = string.format(\"unit%d:%d\", i, i * 7 % 13)\n"
     "    if line:sub(1, 5) == \"unit1\" then matches = matches + 1 end\n"
     "    for j = 1, #line do\n"
     "        if line:byte(j) == 55 then hits = hits + 1 end\n"
     "    end\n"
     "end\n"
     "return hits * 1000 + matches\n"},
    {"DimArray",
     "dimarray grid;\n"
     "int x, y, s;\n"
     "grid.init(40, 40);\n"
     "for (y = 0, y < 40, y++) {\n"
     "    for (x = 0, x < 40, x++) { grid.setValue(x * y % 17, x, y); }\n"
     "}\n"
     "s = 0;\n"
     "for (y = 1, y < 39, y++) {\n"
     "    for (x = 1, x < 39, x++) { s = s + grid.getValue(x - 1, y) - grid.getValue(x, y + 1); }\n"
     "}\n"
     "result(s);\n",
     "local grid = {}\n"
     "for y = 0, 39 do\n"
     "    for x = 0, 39 do grid[x * 40 + y] = x * y % 17 end\n"
     "end\n"
     "local s = 0\n"
     "for y = 1, 38 do\n"
     "    for x = 1, 38 do s = s + grid[(x - 1) * 40 + y] - grid[x * 40 + y + 1] end\n"
     "end\n"
     "return s\n"},
    {"KeyValue",
     "keyvalue kv;\n"
     "int i, s;\n"
     "for (i = 0, i < 300, i++) { kv.set(i * 7 % 211, i); }\n"
     "s = 0;\n"
     "for (i = 0, i < 600, i++) {\n"
     "    if (kv.has(i % 250)) { s = s + kv.get(i % 250); }\n"
     "}\n"
     "result(s + kv.size());\n",
     "local kv, size = {}, 0\n"
     "for i = 0, 299 do\n"
     "    local k = i * 7 % 211\n"
     "    if kv[k] == nil then size = size + 1 end\n"
     "    kv[k] = i\n"
     "end\n"
     "local s = 0\n"
     "for i = 0, 599 do\n"
     "    local v = kv[i % 250]\n"
     "    if v ~= nil then s = s + v end\n"
     "end\n"
     "return s + size\n"},
    {"ClassMembers",
     "class body\n"
     "{\n"
     "    int x;\n"
     "    int y;\n"
     "    float speed;\n"
     "    string name;\n"
     "}\n"
     "prototype move(body &b, int dx);\n"
     "body p;\n"
     "int i;\n"
     "p.x = 0; p.y = 0; p.speed = 1.5;\n"
     "p.name = \"scout\";\n"
     "for (i = 0, i < 10000, i++) {\n"
     "    move(p, i % 5);\n"
     "    if (p.x > 1000) { p.x = p.x - 1000; p.y++; }\n"
     "}\n"
     "result(p.x + p.y * 10000 + p.name.length());\n"
     "function move(body &b, int dx)\n"
     "{\n"
     "    b.x = b.x + dx * b.speed;\n"
     "}\n",
     "local p = {x = 0, y = 0, speed = 1.5, name = \"scout\"}\n"
     "local function move(b, dx) b.x = b.x + math.floor(dx * b.speed) end\n"
     "for i = 0, 9999 do\n"
     "    move(p, i % 5)\n"
     "    if p.x > 1000 then p.x = p.x - 1000; p.y = p.y + 1 end\n"
     "end\n"
     "return p.x + p.y * 10000 + #p.name\n"},
    {"LocalsInBlocks",
     "int i, s;\n"
     "s = 0;\n"
     "for (i = 0, i < 30000, i++) {\n"
     "    int t;\n"
     "    t = i * 7 % 100;\n"
     "    if (t < 50) {\n"
     "        int u;\n"
     "        u = t * 3 % 11;\n"
     "        s = s + u;\n"
     "    }\n"
     "    else {\n"
     "        int v;\n"
     "        v = t % 13;\n"
     "        s = s - v;\n"
     "    }\n"
     "}\n"
     "result(s);\n",
     "local s = 0\n"
     "for i = 0, 29999 do\n"
     "    local t = i * 7 % 100\n"
     "    if t < 50 then\n"
     "        local u = t * 3 % 11\n"
     "        s = s + u\n"
     "    else\n"
     "        local v = t % 13\n"
     "        s = s - v\n"
     "    end\n"
     "end\n"
     "return s\n"},
    {"NestedLoopsInFunction",
     "prototype table(int n, int &r);\n"
     "int r;\n"
     "table(120, r);\n"
     "result(r);\n"
     "function table(int n, int &r)\n"
     "{\n"
     "    int i, j;\n"
     "    for (i = 0, i < n, i++) {\n"
     "        int row;\n"
     "        row = i * 7 % 13;\n"
     "        for (j = 0, j < n, j++) { r = (r + row * j + i) % 100003; }\n"
     "    }\n"
     "}\n",
     "local function tbl(n)\n"
     "    local r = 0\n"
     "    for i = 0, n - 1 do\n"
     "        local row = i * 7 % 13\n"
     "        for j = 0, n - 1 do r = (r + row * j + i) % 100003 end\n"
     "    end\n"
     "    return r\n"
     "end\n"
     "return tbl(120)\n"},
};

// The value the last "result (value);" line handed over.
double g_result = 0.0;
// Tells a fresh result from one left over: g_result keeps its value from program to program, so
// the number alone can't show that the current script reached its result line.
bool g_resultSet = false;

// The command behind "result(value);". The engine calls it with different operations, and only
// SCRIPT_OP_RUN touches the two globals, so asking for help or checking a call can't fake a
// result.
bool scriptCmdResult(CScriptVar*, CScript*, CScriptLine* call, int16_t op)
{
    // Help and check answer at once and leave; only the run case breaks out of the switch to the
    // code below it.
    switch (op) {
    case SCRIPT_OP_HELP:
        scriptSetHelpText("(value)");
        return true;
    // Exactly one parameter is accepted, which is what lets the run case read parameter 0 without
    // testing the count again.
    case SCRIPT_OP_CHECK:
        return call->getParamCount() == 1;
    case SCRIPT_OP_RUN:
        break;
    // An operation this command doesn't know is refused, not treated as a run.
    default:
        return false;
    }
    // The parameter still belongs to the call line; only its value is taken out here.
    CScriptParam* param = call->getParam(0);
    // Both kinds end up as double, the type luaResult returns. A 32-bit integer converts to double
    // without loss, so an integer result can be compared exactly.
    g_result = param->isFloat() ? static_cast<double>(param->getFloatValue()) : param->getValue();
    g_resultSet = true;
    return true;
}

// The Lua twin's result, or NaN when it fails.
double luaResult(const Program& program)
{
    // A state of its own for each check keeps globals and garbage of one twin away from the next,
    // and away from the state that runLua times.
    lua_State* lua = luaL_newstate();
    // The twins use string.format, string methods and math.floor, which a bare state doesn't have.
    luaL_openlibs(lua);
    // NaN is unequal to every number, itself included, so a twin that fails to compile, raises an
    // error or returns no number can't pass the comparison in runScript.
    double value = std::nan("");
    // luaL_dostring compiles and runs the chunk and leaves its return values on the stack, so
    // index -1 is the value returned last. The && keeps an error message on the stack from being
    // looked at as a result.
    if (luaL_dostring(lua, program.lua) == LUA_OK && lua_isnumber(lua, -1))
        value = lua_tonumber(lua, -1);
    // Closing frees everything the state holds; the value has already been copied out as a plain
    // double.
    lua_close(lua);
    return value;
}

// Prepares one script, checks it if it reports a result, then times repeated runs of the same
// compiled program. The benchmark library may call this function several times while it looks for
// a suitable iteration count, so the setup and the check are repeated on each call, outside the
// measured loop.
void runScript(benchmark::State& state, const Program& program)
{
    // ZQ_BENCH_SLICE_LINES=n: slices of at most n lines that never read the clock (for counting
    // instructions, where the clock's looks would come after other numbers of lines).
    if (const char* lines = std::getenv("ZQ_BENCH_SLICE_LINES"))
        CScriptThread::setSliceLines(std::atoi(lines));
    // ZQ_BENCH_NO_BODY, ZQ_BENCH_NO_STAYING, ZQ_BENCH_STEP_LINES: without function bodies as
    // programs, without frames that stay from pass to pass, every line stepped (what each of those
    // ways of running pays).
    if (std::getenv("ZQ_BENCH_NO_BODY"))
        CScriptThread::setBodyPrograms(false);
    // These switches are static settings of CScriptThread, not of one script, so they hold for
    // every Script/ benchmark in the process. They are set before the script is built and
    // compiled.
    if (std::getenv("ZQ_BENCH_NO_STAYING"))
        CScriptThread::setStayingFrames(false);
    // Only the presence of the variable counts: even "0" or an empty value turns the stepping on.
    if (std::getenv("ZQ_BENCH_STEP_LINES"))
        CScriptThread::setStepEveryLine(true);
    CScript script;
    // Added before compile(), because the programs' text calls "result" by name.
    script.addCommand("result", scriptCmdResult, false);
    script.setDirectCode(program.script);
    // A program that doesn't compile is reported as skipped with the engine's message, and the
    // remaining benchmarks still run.
    if (!script.compile()) {
        state.SkipWithError(script.getError());
        return;
    }
    // IntegerLoop, FloatArithmetic, FunctionCalls and StringBuilding have no result line and go
    // straight to the timing. The others have already run once by the time the clock starts.
    if (std::strstr(program.script, "result(")) {
        // Must be cleared before the run, or the result of an earlier program could stand in for
        // one this script never delivered.
        g_resultSet = false;
        if (script.run(nullptr) != 0) {
            state.SkipWithError(script.getError());
            return;
        }
        const double expected = luaResult(program);
        // Exact comparison works because the checked programs hand over whole numbers. Recursion,
        // for example, gives fib(17) = 1597 on both sides. The flag is tested as well, since a
        // stale g_result might happen to equal the expected value.
        if (!g_resultSet || g_result != expected) {
            const std::string text = "result " + std::to_string(g_result) + ", Lua " + std::to_string(expected);
            // The library keeps its own copy of the message, so the local string may end with this
            // block.
            state.SkipWithError(text.c_str());
            return;
        }
    }
    // Each pass is one complete run of the program. The script's result command is still called in
    // here, but its value is no longer compared.
    for (auto _ : state) {
        const int32_t result = script.run(nullptr);
        // Leaving the loop early is allowed only after SkipWithError; the library otherwise aborts
        // when a benchmark returns before its iterations are done.
        if (result != 0) {
            state.SkipWithError(script.getError());
            return;
        }
    }
}

// The Lua counterpart of runScript: the chunk is compiled once, parked in the registry and called
// afresh on each pass. Its return value is dropped, since the comparison happens on the script
// side.
void runLua(benchmark::State& state, const Program& program)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    // Only compiles. On success the chunk lies on the stack as a function, on failure an error
    // message lies there instead.
    if (luaL_loadstring(lua, program.lua) != LUA_OK) {
        // The message's memory belongs to the Lua state, so it has to be handed over before
        // lua_close.
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    // luaL_ref pops the function and returns an integer key for it. This leaves the stack empty
    // and also keeps the chunk from being garbage collected between passes.
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        // lua_pcall removes the function it calls from the stack, so a new copy of the reference
        // is pushed for each pass.
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        // No arguments, exactly one result and no message handler. Errors come back as a status
        // with the message on the stack, not as a jump out of the benchmark.
        if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            // A break, not a return, so that the state is still closed below.
            break;
        }
        // Brings the stack back to empty. Without it each pass would leave one value behind, and
        // thousands of passes would overrun the stack space Lua guarantees.
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

// Registers two benchmarks per table entry, Script/ before Lua/, so that the two figures of a
// program stand next to each other in the report.
void registerAll()
{
    // The loop variable has to stay a reference. The lambdas run long after this function has
    // returned, and what they capture is the element of the static table; a copy made per pass
    // would be gone by then.
    for (const Program& program : kPrograms) {
        // The library copies the name, so the temporary string needs to live only to the end of
        // this statement.
        benchmark::RegisterBenchmark((std::string("Script/") + program.name).c_str(),
                                     [&program](benchmark::State& state) { runScript(state, program); })
            ->Unit(benchmark::kMicrosecond);
        // Uses the same unit as the script's entry, so the two can be compared without converting.
        benchmark::RegisterBenchmark((std::string("Lua/") + program.name).c_str(),
                                     [&program](benchmark::State& state) { runLua(state, program); })
            ->Unit(benchmark::kMicrosecond);
    }
}

// Initialising this constant runs registerAll before main, in time for the library to find the
// benchmarks. The comma expression supplies the value, as registerAll returns nothing. The table
// is defined above it and is therefore ready.
const bool registered = (registerAll(), true);

}  // namespace
