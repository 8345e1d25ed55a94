// The per-thread formatting scratch areas.

#include "zqgen_lib/diagnostics/scratchformat.h"

#include <cstdio>
#include <memory>

namespace zq {

namespace {

// Hands out reusable text buffers for each thread and formats into them. The requested size picks
// one of three slots, so a short text in one slot leaves a long one in another intact.
struct ScratchArea {
    std::unique_ptr<char[]> text;
    size_t size = 0;
};

// Allocated on first use: thread stacks stay free of them.
char* areaOf(size_t size)
{
    thread_local ScratchArea areas[3];
    ScratchArea* area = &areas[2];
    if (size >= kLogScratchSize)
        area = &areas[0];
    else if (size >= kErrorScratchSize)
        area = &areas[1];
    // A different size in the same slot replaces the buffer and ends the life of pointers returned
    // before.
    if (!area->text || area->size != size) {
        area->text = std::make_unique<char[]>(size);
        area->size = size;
    }
    return area->text.get();
}

}  // namespace

const char* formatScratchV(size_t areaSize, const char* format, va_list args)
{
    if (areaSize == 0)
        areaSize = kInfoScratchSize;
    char* text = areaOf(areaSize);
    if (!format) {
        text[0] = 0;
        return text;
    }
    // A negative result is a formatting error; a cut text returns its full length and is kept.
    if (std::vsnprintf(text, areaSize, format, args) < 0)
        text[0] = 0;
    return text;
}

const char* formatScratch(size_t areaSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = formatScratchV(areaSize, format, args);
    va_end(args);
    return text;
}

}  // namespace zq
