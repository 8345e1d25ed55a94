#pragma once
// zq::_exception: the library's exception, a text holding the message.
//
// Library code reports an error with _exception::raise. The application's error callback sees
// every raise first. Inside a try bracket (tryOpen … tryClose) the message is then thrown as a
// zq::_exception; outside one, raise returns and the failing call returns its failure value.
// Messages name the class and method and end in "...", as "CChunkFile::gotoSubChunk; no file...".

#include "zqgen_lib/text/string.h"

#include <cstdint>

namespace zq {

// The application's error callback: the message, and whether it is about to be thrown.
using ExceptionHandler = void (*)(const _string& message, bool willThrow);

class _exception : public _string {
public:
    _exception() = default;
    _exception(const char* text);
    _exception(const _string& text);
    _exception(const _exception& other) = default;
    _exception& operator=(const _exception& other) = default;
    ~_exception() override = default;

    // Tells the callback (when installed); throws a copy of the message while a try bracket is
    // open, else returns.
    static void raise(const _string& message);
    static void raise(const char* message);
    // Raises this exception's message.
    void raise() const;

    // Opens a try bracket.
    static void tryOpen();
    // Closes a try bracket; without an open one it raises "zq::_exception::tryClose() called too
    // many times..." and leaves the counter at 0.
    static void tryClose();
    // True while a try bracket is open.
    static bool isTryOpen();
    // The number of open brackets.
    static int32_t tryCount();

    // Installs the application's error callback; null removes it.
    static void setHandler(ExceptionHandler handler);
};

}  // namespace zq
