#pragma once
// The formatting scratch areas of the log functions, the error holders and the message boxes.
// Each thread has its own areas, so threads that log at once do not overwrite each other's text.

#include <cstdarg>
#include <cstddef>

namespace zq {

// Sizes of the areas, the terminating 0 included.
inline constexpr size_t kLogScratchSize = 65536;    // log functions: up to 65,535 characters
inline constexpr size_t kErrorScratchSize = 16384;  // error texts, the error box: up to 16,383
inline constexpr size_t kInfoScratchSize = 1024;    // the info box: up to 1,023

// Formats into the calling thread's area of the given size (one of the sizes above); longer
// results are cut. The text stays valid until the thread formats into the same area again.
const char* formatScratchV(size_t areaSize, const char* format, va_list args);
const char* formatScratch(size_t areaSize, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zq
