// The printing test routines: the quadratic solver, MD5 digests, the bit set's ranges, the named
// lock across threads, the per-thread error log and the debug output hook.

#include "tools/devtests/devtests.h"

#include "movement/pathsectors.h"
#include "zqgen_lib/containers/bitset.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/geometry/formula.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/system/lock.h"

#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace zq::devtests {

namespace {

// The console the log hooks write to while a routine runs; the hooks are plain functions.
std::mutex g_consoleMutex;
// Runs small checks of library parts and prints their results; some routines judge the result and
// return 1 on failure, others only print it for reading. The routines that test logging install a
// hook for their duration, which sends log text through writeToConsole to the context's output
// stream. That stream is reached through one global pointer, guarded by the mutex above, so only
// one hook object may be alive at a time. While other threads may be logging, a routine's own
// lines have to go through printLine, which takes the same mutex.
std::ostream* g_console = nullptr;

// The logs pass a line in pieces (prefix, text, end of line); each thread gathers its own, so
// lines of several threads never mix.
void writeToConsole(const char* text)
{
    thread_local std::string pending;
    pending += text;
    // Text without a closing newline stays in this thread's buffer until a later piece completes
    // the line. The empty test comes first because back() must not be called on an empty string.
    if (pending.empty() || pending.back() != '\n')
        return;
    std::lock_guard<std::mutex> guard(g_consoleMutex);
    // With no console set, the finished line is dropped, and the buffer is still cleared so that
    // it cannot turn up in a later routine's output.
    if (g_console)
        *g_console << pending;
    pending.clear();
}

// Points a log hook at the routine's console for its lifetime.
class ConsoleHook {
public:
    ConsoleHook(Context& context, void (*install)(LogOutputHook)) : m_install(install)
    {
        {
            // The stream is set before the hook is installed, so the first line logged already has
            // somewhere to go. The inner block releases the mutex before install is called; it is
            // not recursive, so a line logged while this thread held it would block forever.
            std::lock_guard<std::mutex> guard(g_consoleMutex);
            g_console = &context.out;
        }
        m_install(writeToConsole);
    }
    ~ConsoleHook()
    {
        // The reverse order of the constructor: the hook is removed first, then the stream pointer
        // is cleared under the mutex.
        m_install(nullptr);
        std::lock_guard<std::mutex> guard(g_consoleMutex);
        g_console = nullptr;
    }

private:
    void (*m_install)(LogOutputHook);
};

// Takes g_consoleMutex itself, so it must not be called by a thread that already holds it.
void printLine(Context& context, const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_consoleMutex);
    context.out << line << "\n";
}

}  // namespace

int32_t runQuadratic(Context& context)
{
    // Each pair is p and q of x^2 + p x + q = 0. All five have a positive discriminant: for 4 and
    // -6 it is 16 + 24 = 40, with roots near 1.1623 and -5.1623, and for 1.5 and -13.5 it is
    // 56.25, with roots 3 and -4.5. The results are printed and not compared with anything.
    static const float kCases[][2] = {{4.0f, -6.0f}, {4.0f, -5.0f}, {4.0f, -4.0f}, {4.0f, 0.0f}, {1.5f, -13.5f}};
    for (const auto& c : kCases) {
        float r1 = 0.0f;
        float r2 = 0.0f;
        const int32_t roots = CFormula::solveQuadratic(c[0], c[1], r1, r2);
        char line[160];
        if (roots == 2)
            std::snprintf(line, sizeof line, "x^2 + %g x + %g = 0: x1 = %.4f, x2 = %.4f", c[0], c[1], r1, r2);
        else if (roots == 1)
            std::snprintf(line, sizeof line, "x^2 + %g x + %g = 0: x = %.4f", c[0], c[1], r1);
        else
            std::snprintf(line, sizeof line, "x^2 + %g x + %g = 0: no real root", c[0], c[1]);
        context.out << line << "\n";
    }
    return 0;
}

const std::vector<std::string>& md5TestTexts()
{
    // A function-local static, so the returned reference stays valid for the rest of the program.
    // The lengths run from 0 to 80 characters; the last two need a second 64-byte MD5 block once
    // the padding is added.
    static const std::vector<std::string> texts = {
        "",
        "a",
        "abc",
        "message digest",
        "abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
    };
    return texts;
}

// Returns lower-case hex, or an empty string when the digest fails. A successful MD5 result has 32
// characters, so the two cannot be confused.
std::string md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xD4 becomes "d4".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

int32_t runMd5(Context& context)
{
    for (const std::string& text : md5TestTexts()) {
        const std::string digest = md5Hex(text);
        if (digest.empty()) {
            context.out << "MD5 is not available\n";
            return 1;
        }
        char line[256];
        // The quoted text is a temporary that lives until this whole statement ends, long enough
        // for snprintf to read it. The longest line, with 80 characters of text, fits well within
        // the buffer.
        std::snprintf(line, sizeof line, "%s -> %s\n", ("\"" + text + "\"").c_str(), digest.c_str());
        context.out << line;
    }
    return 0;
}

int32_t runBitSet(Context& context)
{
    // All steps work on the same set, so each printed row also shows what the earlier steps left
    // behind. The toggle, for example, meets bits 8 and 9 already set and should turn them off
    // while turning on the clear ones after them.
    _bitset bits(80);
    auto print = [&](const char* step) {
        std::string row;
        for (int32_t i = 0; i < bits.bitCount(); ++i)
            row += bits.test(i) ? '*' : '.';
        context.out << row << "  " << step << "\n";
    };
    print("empty");
    bits.setRange(3, 10);
    print("set 3..10");
    bits.setRange(70, 100);
    print("set 70..100 (past the end)");
    bits.setRange(-5, 1);
    print("set -5..1 (below 0)");
    bits.toggleRange(8, 40);
    print("toggle 8..40");
    bits.clearRange(20, 30);
    print("clear 20..30");
    bits.setRange(90, 120);
    print("set 90..120 (wholly beyond)");
    bits.setRange(12, 11);
    print("set 12..11 (reversed)");
    return 0;
}

int32_t runLocks(Context& context)
{
    ConsoleHook hook(context, setLogOutputHook);
    const auto pause = std::chrono::milliseconds(context.pauseMs);
    // The order list has its own mutex so that recording stays well defined even if the lock under
    // test lets two holders in.
    std::mutex orderMutex;
    std::vector<int32_t> order;
    std::atomic<int32_t> inside{0};
    std::atomic<bool> overlapped{false};
    // Enters the lock, then again inside it (re-entrant), and prints its lines with pauses; no
    // other holder may be inside at the same time (exclusive).
    auto holder = [&](int32_t id, const std::string& prefix, int32_t lines) {
        _lock outer(kLockDefault);
        // A lock that is not re-entrant would hang here, so the routine would never reach its
        // verdict.
        _lock inner(kLockDefault);
        // Counts the holders inside. A previous value other than 0 means another thread is in the
        // section at the same moment. The count drops again at the end of the function body,
        // before the two locks are released.
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        for (int32_t i = 1; i <= lines; ++i) {
            const std::string text = prefix + std::to_string(i);
            dbgLog("%s\n", text.c_str());
            {
                std::lock_guard<std::mutex> guard(orderMutex);
                order.push_back(id);
            }
            // Sleeping while the lock is held gives the other holders time to break in if it fails
            // to keep them out.
            std::this_thread::sleep_for(pause);
        }
        inside.fetch_sub(1);
    };
    std::thread first(holder, 1, "test", 6);
    std::thread second(holder, 2, "test2_", 6);
    // The main thread competes as the third holder; which of the three gets in first is not fixed,
    // and the check below does not depend on it.
    holder(3, "aaa_", 5);
    first.join();
    second.join();
    // Each holder's lines stand together.
    int32_t runs = 1;
    for (size_t i = 1; i < order.size(); ++i)
        runs += order[i] != order[i - 1];
    const bool exclusive = !overlapped && runs == 3 && order.size() == 17;
    printLine(context, exclusive ? "lock 1: re-entrant and exclusive" : "lock 1: holders overlapped");
    return exclusive ? 0 : 1;
}

int32_t runErrorLog(Context& context)
{
    ConsoleHook hook(context, setSeverityLogHook);
    constexpr int32_t kThreads = 3;
    constexpr int32_t kRounds = 5;
    std::atomic<int32_t> mismatches{0};
    // The negative id marks the main thread. Every thread gets its own seed, so their pauses of 0
    // to 19 ms differ and the log calls interleave.
    auto logger = [&](int32_t id, uint32_t seed) {
        std::mt19937 random(seed);
        for (int32_t round = 0; round < kRounds; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
            char text[64];
            if (id < 0)
                std::snprintf(text, sizeof text, "Hallo error in main %d", round);
            else
                std::snprintf(text, sizeof text, "hallo, error in thread %d", id);
            logError("%s", text);
            // Each thread keeps its own last error, whatever the others logged meanwhile.
            if (std::string(getLastErrorText().c_str()) != text)
                ++mismatches;
        }
    };
    std::vector<std::thread> threads;
    for (int32_t i = 0; i < kThreads; ++i)
        threads.emplace_back(logger, i, context.seed + uint32_t(i));
    logger(-1, context.seed + kThreads);
    for (std::thread& t : threads)
        t.join();
    printLine(context, mismatches == 0 ? "last errors kept per thread" : "last errors mixed between threads");
    return mismatches == 0 ? 0 : 1;
}

int32_t runDebugHook(Context& context)
{
    ConsoleHook hook(context, setLogOutputHook);
    dbgLog("debug output: %s %d %.2f\n", "formatted", 42, 3.14159);
    dbgLogSetFilter("keep");
    dbgLog("keep: this line passes the filter\n");
    dbgLog("drop: this line does not\n");
    // The filter outlives this function, so it is removed here; otherwise it would go on holding
    // back later debug output.
    dbgLogSetFilter(nullptr);
    return 0;
}

int32_t runPathSectors(Context& context)
{
    // One sector with its ring of neighbouring cells, "a" marking the blocked ones: a wall with a
    // gap splits the west from the east, a closed box in the south-east holds a region of its own.
    static const char* const kMap[CPathSector::kBufferSize] = {
        "...................",
        "........a..........",
        "........a..........",
        "........a..........",
        "........a..........",
        "........a..........",
        "........a..........",
        "...................",
        "........a..........",
        "........a..........",
        "aaaaaaaaa..........",
        "...................",
        "...........aaaaa...",
        "...........a...a...",
        "...........a...a...",
        "...........a...a...",
        "...........aaaaa...",
        "...................",
        "...................",
    };
    uint8_t cells[CPathSector::kBufferSize][CPathSector::kBufferSize] = {};
    for (int32_t j = 0; j < CPathSector::kBufferSize; ++j)
        for (int32_t i = 0; i < CPathSector::kBufferSize; ++i)
            cells[j][i] = kMap[j][i] == 'a' ? CPathSector::kBlocked : 0;
    CPathSector sector;
    sector.build(cells, false);
    context.out << "regions: " << sector.regionCount() << ", portals: " << sector.portals().size() << "\n";
    for (int32_t j = 0; j < CPathSector::kBufferSize; ++j) {
        std::string row;
        for (int32_t i = 0; i < CPathSector::kBufferSize; ++i) {
            const uint8_t region = sector.regionAt(i, j);
            // One character per cell. The two special values are tested before the number, so they
            // are never printed as a digit. '#' marks a cell the sector calls blocked although the
            // map has it free, and regions from 10 up share '+'.
            row += kMap[j][i] == 'a'                       ? 'a'
                   : region == CPathSector::kNoRegion     ? '.'
                   : region == CPathSector::kBlocked      ? '#'
                   : region < 10                          ? char('0' + region)
                                                          : '+';
        }
        context.out << row << "\n";
    }
    // The spiral around a blocked cell of the wall: the first offsets that reach a free cell.
    const int32_t cx = 8;
    const int32_t cy = 4;
    int32_t found = 0;
    for (int32_t index = 0; index < kSpiralEntries && found < 3; ++index) {
        const int16_t* offset = getSpiralOffsets(index);
        const int32_t x = cx + offset[0];
        const int32_t y = cy + offset[1];
        // Offsets can lead outside the map, so the range tests come before the lookup in kMap.
        // Cells outside and blocked cells are passed over without counting towards the three.
        if (x < 0 || y < 0 || x >= CPathSector::kBufferSize || y >= CPathSector::kBufferSize || kMap[y][x] == 'a')
            continue;
        char line[96];
        std::snprintf(line, sizeof line, "spiral %d from (%d, %d): free cell (%d, %d), region %d\n", index, cx, cy, x,
                      y, int(sector.regionAt(x, y)));
        context.out << line;
        ++found;
    }
    return sector.regionCount() > 0 ? 0 : 1;
}

}  // namespace zq::devtests
