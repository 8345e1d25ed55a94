// Four small programs run to their end by the script engine and, side by side, by Lua 5.4:
// an integer loop with arithmetic, float arithmetic, script-function calls with parameters and
// string building. Compilation is outside the timed loop for both.

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zqscript_lib/script.h"

namespace {

using namespace zq;

struct Program {
    const char* name;
    const char* script;
    const char* lua;
};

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
};

void runScript(benchmark::State& state, const Program& program)
{
    CScript script;
    script.setDirectCode(program.script);
    if (!script.compile()) {
        state.SkipWithError(script.getError());
        return;
    }
    for (auto _ : state) {
        const int32_t result = script.run(nullptr);
        if (result != 0) {
            state.SkipWithError(script.getError());
            return;
        }
    }
}

void runLua(benchmark::State& state, const Program& program)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, program.lua) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

void registerAll()
{
    for (const Program& program : kPrograms) {
        benchmark::RegisterBenchmark((std::string("Script/") + program.name).c_str(),
                                     [&program](benchmark::State& state) { runScript(state, program); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Lua/") + program.name).c_str(),
                                     [&program](benchmark::State& state) { runLua(state, program); })
            ->Unit(benchmark::kMicrosecond);
    }
}

const bool registered = (registerAll(), true);

}  // namespace
