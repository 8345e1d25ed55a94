#pragma once
// The crash log "crash.txt" below the write root (the user's data folder for the game, or the game
// folder in portable mode): every entry is appended under a dated header line.

namespace zq {

class _crashlog {
public:
    virtual ~_crashlog() = default;

    // Appends "\n\n--- <date> <time> <67 dashes>\n" and the text. False (and nothing written)
    // when the file cannot be opened or its folder cannot be made.
    static bool append(const char* text);
};

}  // namespace zq
