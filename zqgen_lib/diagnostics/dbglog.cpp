// The debug log: formatting, the prefix filter and the output hook.

#include "zqgen_lib/diagnostics/dbglog.h"

#include "zqgen_lib/diagnostics/scratchformat.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

namespace {

struct Filter {
    std::string text;                   // the filter as it was given
    std::vector<std::string> prefixes;  // its non-empty pieces
};

std::atomic<LogOutputHook> g_hook{nullptr};
// Replaced as a whole, so a thread that logs while another sets the filter reads either one.
std::atomic<std::shared_ptr<const Filter>> g_filter;
// True while the last text passed on did not end with a line feed.
std::atomic<bool> g_continuation{false};

void output(const char* text)
{
    const LogOutputHook hook = g_hook.load();
    if (hook)
        hook(text);
    else
        writeToStandardOutput(text);
}

bool matchesPrefix(const Filter& filter, std::string_view line)
{
    for (const std::string& prefix : filter.prefixes) {
        if (line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

void outputFiltered(const Filter& filter, const char* formatted)
{
    // The hook may log again and so reuse the scratch area: work on a copy.
    const std::string text(formatted);
    std::string line;
    const char* position = text.c_str();
    while (*position) {
        const char* feed = std::strchr(position, '\n');
        const size_t length = feed ? size_t(feed - position) + 1 : std::strlen(position);
        const std::string_view piece(position, length);
        position += length;

        if (!matchesPrefix(filter, piece) && !g_continuation.load()) {
            g_continuation = false;
            continue;
        }
        line.assign(piece);
        output(line.c_str());
        g_continuation = feed == nullptr;
    }
}

}  // namespace

void dbgLogV(const char* format, va_list args)
{
    const char* text = formatScratchV(kLogScratchSize, format, args);
    const std::shared_ptr<const Filter> filter = g_filter.load();
    if (!filter) {
        output(text);
        return;
    }
    outputFiltered(*filter, text);
}

void dbgLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    dbgLogV(format, args);
    va_end(args);
}

void dbgLogSetFilter(const char* filterText)
{
    g_continuation = false;
    if (!filterText) {
        g_filter.store(nullptr);
        return;
    }
    auto filter = std::make_shared<Filter>();
    filter->text = filterText;
    size_t start = 0;
    while (start <= filter->text.size()) {
        size_t comma = filter->text.find(',', start);
        if (comma == std::string::npos)
            comma = filter->text.size();
        if (comma > start)
            filter->prefixes.push_back(filter->text.substr(start, comma - start));
        start = comma + 1;
    }
    g_filter.store(std::move(filter));
}

void setLogOutputHook(LogOutputHook hook)
{
    g_hook.store(hook);
}

}  // namespace zq
