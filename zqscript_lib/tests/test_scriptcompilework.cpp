// Tests of the compiler on untrusted input at scale: deep nesting, long expressions, define
// chains and many names compile, or fail with a clear error, in work that grows linearly.
//
// The work of a compile is counted as the bytes it takes from the heap, which every copy of a
// text, every rescan that copies and every table shows: a generated input four times as large
// may take at most five times as much (a compile that copies the text of every nesting level
// takes sixteen times as much). Under the address sanitizer its allocator's hooks count the
// bytes; elsewhere this test binary's global allocation functions do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "zqscript_lib/script.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_COUNT_WITH_SANITIZER_HOOKS 1
// The sanitizer runtime's allocation hooks (its interface header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace {

thread_local bool g_counting = false;
thread_local size_t g_allocated = 0;

}  // namespace

#ifdef ZQ_COUNT_WITH_SANITIZER_HOOKS
// Under the address sanitizer its allocator reports every allocation, so the global allocation
// functions stay the sanitizer's own (with their mismatch checks).
namespace {

void countAllocation(const volatile void*, size_t size)
{
    if (g_counting)
        g_allocated += size;
}

void ignoreRelease(const volatile void*) {}

const bool g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreRelease) != 0;

}  // namespace
#else
namespace {

void* countedAllocation(size_t size)
{
    if (g_counting)
        g_allocated += size;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size)
{
    return countedAllocation(size);
}

void* operator new[](size_t size)
{
    return countedAllocation(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}
#endif

namespace zq {
namespace {

std::string repeat(const std::string& piece, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

struct CompileWork {
    bool compiled = false;
    std::string error;
    size_t bytes = 0;
};

CompileWork compileCounted(const std::string& text)
{
    CScript script;
    script.setDirectCode(text.c_str());
    CompileWork work;
    g_allocated = 0;
    g_counting = true;
    work.compiled = script.compile();
    g_counting = false;
    work.bytes = g_allocated;
    work.error = script.getError();
    return work;
}

struct ScaleCase {
    const char* name;
    std::function<std::string(int32_t)> make;
    int32_t size;  // the smaller of the two sizes; the larger is four times it
    const char* error;  // a part of the expected error, or null when the script compiles
};

const char* const kFunction = "function f(int v)\n{\n}\n";

const ScaleCase kScaleCases[] = {
    {"nested indexes",
     [](int32_t n) { return "int a[];\nint b;\nb = " + repeat("a[", n) + "0" + repeat("]", n) + ";\n"; }, 200, nullptr},
    {"nested calls of a script function",
     [](int32_t n) {
         return std::string(kFunction) + "function g()\n{\nf(" + repeat("f(", n) + "1" + repeat(")", n) + ");\n}\n";
     },
     150, nullptr},
    {"members reached through nested indexes",
     [](int32_t n) {
         return "class pt { int x; }\npt p[];\nint b;\nb = " + repeat("p[", n) + "0" + repeat("].x", n) + ";\n";
     },
     150, nullptr},
    {"nested negations in parentheses",
     [](int32_t n) { return "int b;\nb = " + repeat("(!", n) + "b" + repeat(")", n) + ";\n"; }, 200, nullptr},
    {"nested signs in parentheses",
     [](int32_t n) { return "int b;\nb = " + repeat("-(", n) + "b" + repeat(")", n) + ";\n"; }, 200, nullptr},
    {"a long flat expression",
     [](int32_t n) { return "int a;\na = " + repeat("a*3+", n) + "a;\n"; }, 180, nullptr},
    {"many globals",
     [](int32_t n) {
         std::string text;
         for (int32_t i = 0; i < n; i += 10) {
             text += "int g" + std::to_string(i);
             for (int32_t k = 1; k < 10; ++k)
                 text += ", g" + std::to_string(i + k);
             text += ";\n";
         }
         for (int32_t i = 0; i < n; i += 10)
             text += "g" + std::to_string(i) + " = g" + std::to_string(n - 1 - i) + " + 1;\n";
         return text;
     },
     10000, nullptr},
    {"many functions, each calling the one before",
     [](int32_t n) {
         std::string text = "function f0(int v)\n{\n}\n";
         for (int32_t i = 1; i < n; ++i)
             text += "function f" + std::to_string(i) + "(int v)\n{\nf" + std::to_string(i - 1) + "(v);\n}\n";
         return text;
     },
     1000, nullptr},
    {"many defines",
     [](int32_t n) {
         std::string text = "int a;\n";
         for (int32_t i = 0; i < n; ++i)
             text += "#define D" + std::to_string(i) + " " + std::to_string(i) + "\n";
         for (int32_t i = 1; i < n; ++i)
             text += "a = D" + std::to_string(i) + " + D" + std::to_string(i - 1) + ";\n";
         return text;
     },
     2000, nullptr},
    {"many classes",
     [](int32_t n) {
         std::string text;
         for (int32_t i = 0; i < n; ++i) {
             const std::string k = std::to_string(i);
             text += "class c" + k + " { int x; float y; }\nc" + k + " v" + k + ";\n";
         }
         for (int32_t i = 0; i < n; ++i)
             text += "v" + std::to_string(i) + ".x = 1;\n";
         return text;
     },
     300, nullptr},
    {"a define chain that doubles at every level",
     [](int32_t n) {
         std::string text = "int a;\n#define D0 a\n";
         for (int32_t i = 1; i <= n; ++i)
             text += "#define D" + std::to_string(i) + " D" + std::to_string(i - 1) + "+D" + std::to_string(i - 1) +
                     "\n";
         return text + "a = D" + std::to_string(n) + ";\n";
     },
     12, "expands beyond the length of a statement"},
};

TEST(ScriptCompileWork, GrowsLinearlyWithTheInput)
{
#ifdef ZQ_COUNT_WITH_SANITIZER_HOOKS
    ASSERT_TRUE(g_hooksInstalled);
#endif
    for (const ScaleCase& c : kScaleCases) {
        SCOPED_TRACE(c.name);
        const CompileWork small = compileCounted(c.make(c.size));
        const CompileWork large = compileCounted(c.make(4 * c.size));
        for (const CompileWork* work : {&small, &large}) {
            if (c.error) {
                EXPECT_FALSE(work->compiled);
                EXPECT_NE(work->error.find(c.error), std::string::npos) << work->error;
            } else {
                EXPECT_TRUE(work->compiled) << work->error;
            }
        }
        EXPECT_GT(small.bytes, 0u) << "the allocations were not counted";
        EXPECT_LE(large.bytes, 5 * small.bytes) << small.bytes << " bytes, four times the input " << large.bytes;
    }
}

}  // namespace
}  // namespace zq
