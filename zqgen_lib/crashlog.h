#pragma once
// The crash log "crash.txt" in the working directory: every entry is appended under a dated
// header line.

namespace zq {

class _crashlog {
public:
    virtual ~_crashlog() = default;

    // Appends "\n\n--- <date> <time> <67 dashes>\n" and the text. False (and nothing written)
    // when the file cannot be opened.
    static bool append(const char* text);
};

}  // namespace zq
