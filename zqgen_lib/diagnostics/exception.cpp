// _exception: raising errors, the try brackets and the application's error callback.

#include "zqgen_lib/diagnostics/exception.h"

#include <atomic>

namespace zq {

namespace {

// The try counter and the callback are process-wide; brackets are opened by the main thread.
std::atomic<int32_t> g_tryCount{0};
std::atomic<ExceptionHandler> g_handler{nullptr};

constexpr const char* kTooManyCloses = "zq::_exception::tryClose() called too many times...";

}  // namespace

_exception::_exception(const char* text)
    : _string(text)
{
}

_exception::_exception(const _string& text)
    : _string(text)
{
}

void _exception::raise(const _string& message)
{
    const bool willThrow = g_tryCount.load() != 0;
    if (const ExceptionHandler handler = g_handler.load())
        handler(message, willThrow);
    if (willThrow)
        throw _exception(message);
}

void _exception::raise(const char* message)
{
    raise(_string(message));
}

void _exception::raise() const
{
    raise(static_cast<const _string&>(*this));
}

void _exception::tryOpen()
{
    ++g_tryCount;
}

void _exception::tryClose()
{
    if (g_tryCount.load() <= 0) {
        g_tryCount.store(0);
        raise(kTooManyCloses);
        return;
    }
    --g_tryCount;
}

bool _exception::isTryOpen()
{
    return g_tryCount.load() != 0;
}

int32_t _exception::tryCount()
{
    return g_tryCount.load();
}

void _exception::setHandler(ExceptionHandler handler)
{
    g_handler.store(handler);
}

}  // namespace zq
